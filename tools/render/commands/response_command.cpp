#include "commands/response_command.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "audio/audio_input.h"
#include "commands/given_stages.h"
#include "files/file_identity.h"
#include "measure/plot.h"
#include "messages/failure.h"
#include "plugin/open_plugin.h"
#include "plugin/settings_text.h"

namespace {

// The --set options as curves: options follow one another into one curve until
// one names a parameter the curve already has, which starts the next curve from
// the values of the one before.
std::vector<std::vector<Assignment>> curveValues(const OpenPlugin& plugin, const std::vector<SettingOption>& set)
{
    std::vector<std::vector<Assignment>> curves;
    std::vector<Assignment> current;
    for (const SettingOption& option : set) {
        const std::vector<Assignment> values = plugin.values(option);
        if (std::any_of(values.begin(), values.end(), [&](const Assignment& a) { return names(current, a.id); }))
            curves.push_back(current);
        current = overlaid(current, values);
    }
    curves.push_back(current);
    return curves;
}

// "Cutoff=50 Hz + Cutoff=100 Hz": the stages as a label.
std::string chainLabel(const std::vector<std::vector<Assignment>>& stages, int digits)
{
    std::string chain;
    for (const std::vector<Assignment>& stage : stages)
        chain += (chain.empty() ? "" : " + ") + describe(stage, digits);
    return chain;
}

// A curve's label: its own values, after the stages' when there are any.
std::string curveLabel(const std::vector<Assignment>& values, const std::vector<std::vector<Assignment>>& stages,
                       bool hasState, int digits)
{
    const bool chained = stages.size() > 1 || !stages.front().empty();
    const std::string own = describe(values, digits), chain = chainLabel(stages, digits);
    const std::string label = !chained ? own : own.empty() ? chain : chain + " (" + own + ")";
    return !label.empty() ? label : hasState ? "the loaded state" : "the defaults";
}

// Each curve's label, to the fewest digits (6 or more) that tell apart curves
// whose values differ, as their labels at every digit do: Cutoff=1003.47705
// and Cutoff=1003.47711 are not both "Cutoff=1003.48 Hz".
std::vector<std::string> curveLabels(const std::vector<std::vector<Assignment>>& curves,
                                     const std::vector<std::vector<Assignment>>& stages, bool hasState)
{
    constexpr int allDigits = 17;
    std::vector<std::string> exact, labels;
    for (const std::vector<Assignment>& values : curves)
        exact.push_back(curveLabel(values, stages, hasState, allDigits));
    for (int digits = 6;; ++digits) {
        labels.clear();
        for (const std::vector<Assignment>& values : curves)
            labels.push_back(curveLabel(values, stages, hasState, digits));
        bool apart = true;
        for (size_t i = 0; i < curves.size(); ++i) {
            for (size_t j = i + 1; j < curves.size(); ++j)
                apart = apart && (labels[i] == labels[j]) == (exact[i] == exact[j]);
        }
        if (apart || digits == allDigits)
            return labels;
    }
}

std::vector<ResponseCurve> curvesOf(const OpenPlugin& plugin, const PluginSettings& base, const PluginOptions& options)
{
    const GivenStages given = givenStages(plugin, options);
    if (given.findHum)
        throw Failure("--hum auto", "finds each file's hum; give response the frequency, --hum HZ");
    const std::vector<std::vector<Assignment>> values = curveValues(plugin, given.values);
    const std::vector<std::string> labels = curveLabels(values, given.stages, base.hasState);
    std::vector<ResponseCurve> curves;
    for (size_t c = 0; c < values.size(); ++c) {
        ResponseCurve curve{labels[c], base};
        curve.settings.stages = stagesOver(values[c], given.stages);
        if (!base.hasState)
            narrowNotches(plugin.probe(), curve.settings.stages);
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
    refuseReplacing(options.csv, reads);
    if (!options.plot.empty())
        refuseReplacing(options.plot, reads, {{options.csv, "is also the table (-o); give the plot a name of its own"}});
}

// The rate the curves are measured at: --rate, else the first --spectrum
// file's, else 48000 Hz; within the limits of --rate whichever gives it. A
// file that gives the rate is opened into opened, and its spectrum is read from
// there: a pipe or a fifo could not be opened again.
double sampleRateOf(const ResponseCommand& command, std::optional<AudioInput>& opened)
{
    if (command.rate != 0)
        return command.rate;
    if (command.response.spectra.empty())
        return 48000.0;
    const std::string& first = command.response.spectra[0];
    const int rate = opened.emplace(first).info().samplerate;
    if (rate < lowestSampleRate || rate > highestSampleRate)
        throw Failure(first, "its sample rate of " + std::to_string(rate) + " Hz is outside the " +
                                 std::to_string(lowestSampleRate) + " to " + std::to_string(highestSampleRate) +
                                 " Hz that response measures at");
    return rate;
}

}  // namespace

int drawResponse(ResponseCommand& command)
{
    refuseOverwrites(command);
    ResponseOptions& options = command.response;
    if (!options.plot.empty())
        checkPlotFormat(options.plot);
    std::optional<AudioInput> firstSpectrum;
    options.sampleRate = sampleRateOf(command, firstSpectrum);
    OpenPlugin plugin(command.plugin.plugin, command.plugin.format);
    const PluginSettings base = baseSettings(plugin, command.plugin.loadState, command.plugin.blockSize);
    const std::vector<ResponseCurve> curves = curvesOf(plugin, base, command.plugin);
    char title[256];
    std::snprintf(title, sizeof title, "%s at %g Hz", plugin.effect().about().name.c_str(), options.sampleRate);
    options.title = title;
    return writeResponse(curves, options, firstSpectrum ? &*firstSpectrum : nullptr);
}
