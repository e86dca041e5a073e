/*
 * Turns the options of the response command into labelled curves and hands them to writeResponse.
 * drawResponse first checks the output paths, then opens the plug-in and reads the base settings
 * that every curve starts from. curvesOf pairs each set of --set values with the whole chain of
 * stages, so the number of curves comes from --set alone. The sample rate and the title are filled
 * into the caller's command on the way.
 */
#include "response_command.h"

#include <algorithm>
#include <cstdio>

#include "audio_file.h"
#include "failure.h"
#include "file_identity.h"
#include "open_plugin.h"

namespace {

// The --set options as curves: options follow one another into one curve until
// one names a parameter the curve already has, which starts the next curve from
// the values of the one before.
std::vector<std::vector<Assignment>> curveValues(const OpenPlugin& plugin, const std::vector<std::string>& set)
{
    std::vector<std::vector<Assignment>> curves;
    std::vector<Assignment> current;
    for (const std::string& text : set) {
        const std::vector<Assignment> values = plugin.values("--set", text);
        // Tested against current before the overlay, which would hide the repeat. Cutoff=1000,
        // Q=10, Cutoff=2000 gives two curves: 1000 with Q 10, then 2000 with Q still 10.
        if (std::any_of(values.begin(), values.end(), [&](const Assignment& a) { return names(current, a.id); }))
            curves.push_back(current);
        current = overlaid(current, values);
    }
    // The last curve has no repeat to close it; without any --set this leaves one curve with no
    // values.
    curves.push_back(current);
    return curves;
}

// "Cutoff=50 Hz + Cutoff=100 Hz": the stages as a label.
std::string chainLabel(const OpenPlugin& plugin, const std::vector<std::vector<Assignment>>& stages)
{
    std::string chain;
    for (const std::vector<Assignment>& stage : stages)
        chain += (chain.empty() ? "" : " + ") + describe(stage, plugin.parameters());
    return chain;
}

std::vector<ResponseCurve> curvesOf(const OpenPlugin& plugin, const PluginSettings& base, const PluginOptions& options)
{
    const std::vector<std::vector<Assignment>> stages = stagesOf(plugin, options.stage);
    const std::string chain = chainLabel(plugin, stages);
    std::vector<ResponseCurve> curves;
    for (const std::vector<Assignment>& values : curveValues(plugin, options.set)) {
        ResponseCurve curve{"", base};
        curve.settings.stages.clear();
        // The stage's own values go on top, so a --set value reaches only the stages that don't
        // set that parameter themselves.
        for (const std::vector<Assignment>& own : stages)
            curve.settings.stages.push_back(overlaid(values, own));
        const std::string own = describe(values, plugin.parameters());
        // With stages the shared values follow in brackets, as in "Cutoff=50 Hz + Cutoff=100 Hz
        // (Q=10)".
        curve.label = options.stage.empty() ? own : own.empty() ? chain : chain + " (" + own + ")";
        if (curve.label.empty())
            curve.label = base.hasState ? "the loaded state" : "the defaults";
        curves.push_back(std::move(curve));
    }
    return curves;
}

// The table and the plot replace none of the files the command reads, nor
// each other.
void refuseOverwrites(const ResponseCommand& command)
{
    const ResponseOptions& options = command.response;
    std::vector<std::string> reads = options.spectra;
    if (!command.plugin.loadState.empty())
        reads.push_back(command.plugin.loadState);
    for (const std::string& output : {options.csv, options.plot}) {
        if (!output.empty() && replacesAny(output, reads))
            throw Failure(output, replacesInput);
    }
    if (!options.plot.empty() && canonicalPath(options.plot) == canonicalPath(options.csv))
        throw Failure(options.plot, "is also the table (-o); give the plot a name of its own");
}

}  // namespace

int drawResponse(ResponseCommand& command)
{
    refuseOverwrites(command);
    OpenPlugin plugin(command.plugin.plugin, command.plugin.format);
    const PluginSettings base = baseSettings(plugin, command.plugin);
    const std::vector<ResponseCurve> curves = curvesOf(plugin, base, command.plugin);

    ResponseOptions& options = command.response;
    options.sampleRate = command.rate;
    // A rate of 0 means none was given: the first spectrum file decides, since writeResponse
    // refuses a spectrum whose rate differs from that of the curves.
    if (options.sampleRate == 0.0)
        options.sampleRate = options.spectra.empty() ? 48000.0 : AudioInput(options.spectra[0]).info().samplerate;
    char title[256];
    std::snprintf(title, sizeof title, "%s at %g Hz", plugin.effect().about().name.c_str(), options.sampleRate);
    options.title = title;
    writeResponse(curves, options);
    return 0;
}
