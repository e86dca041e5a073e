/*
 * Builds a PipeWire configuration fragment that runs a chain of notches on a microphone or an
 * output, then prints or installs it, or uninstalls one by name. The notch frequencies come from a
 * list, a fundamental or a recording. The opened plug-in turns them into Cutoff and Q values for
 * the requested rate, and those numbers go into the fragment. Name and device are checked before
 * the plug-in is opened.
 */
#include "commands/pipewire_command.h"

#include <cstdio>

#include "commands/pipewire_fragment.h"
#include "commands/pipewire_install.h"
#include "measure/hum_finder.h"
#include "measure/hum_removal.h"
#include "measure/settings_at_rate.h"
#include "messages/failure.h"
#include "messages/number_text.h"
#include "params/parameters.h"
#include "plugin/open_plugin.h"
#include "plugin/settings_text.h"
#include "quillmere/product.h"

namespace {

// A name or a device as the fragment may quote it: a control character would
// end a line of the configuration.
void refuseControlCharacters(const std::string& option, const std::string& text)
{
    // Without the cast, bytes of UTF-8 letters could be negative where char is signed, and would
    // be refused as control characters.
    for (char c : text) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            throw Failure(option, "holds a control character; give a name on one line");
    }
}

// Uninstalling goes by this name too, so a fragment installed under a default name is found again
// only with the same choice of --sink.
std::string nameOf(const PipewireOptions& options)
{
    if (options.name.empty())
        return options.sink ? humFreeOutput : humFreeMicrophone;
    refuseControlCharacters("--name", options.name);
    return options.name;
}

// An empty device passes the check and is returned as it is.
std::string deviceOf(const PipewireOptions& options)
{
    if (options.sink && !options.source.empty())
        throw Failure("--source " + options.source,
                      "names the microphone of a hum-free microphone; with --sink, name the output: --sink NAME");
    const std::string& device = options.sink ? options.sinkTarget : options.source;
    refuseControlCharacters(options.sink ? "--sink" : "--source", device);
    return device;
}

// The fragment names quillmere's LV2 plug-in and its ports: the Cutoffs must be
// placed on that plug-in (in any of its formats, which sound the same), not on
// another one given by --plugin.
void requireQuillmere(const OpenPlugin& plugin)
{
    // Title and unit must match for every row, in whatever order the plug-in lists them; the equal
    // count rules out a plug-in that has these parameters and more.
    bool same = plugin.effect().about().name == QM_PRODUCT_NAME && plugin.parameters().size() == parameterCount;
    for (const ParameterData& row : parameterInData) {
        bool found = false;
        for (const EffectParameter& p : plugin.parameters())
            found = found || (p.title == row.title && p.unit == row.unit);
        same = same && found;
    }
    if (!same)
        throw Failure(plugin.place(), "is not quillmere's plug-in, whose LV2 form the fragment loads; give --plugin "
                                      "quillmere.lv2 (or its VST3 or CLAP form)");
}

// The frequencies of the notches, from --notch, --hum HZ and --harmonics, or
// the hum in the recording --hum auto names.
std::vector<double> notchesAsked(const PipewireOptions& options)
{
    // hum holds the words after the option: first a frequency or auto, then, for auto, the
    // recording.
    const std::string hum = options.hum.empty() ? "" : "--hum " + options.hum[0];
    if (options.harmonicsGiven && hum.empty())
        throw Failure("--harmonics " + std::to_string(options.harmonics), "goes with --hum HZ (or --hum auto FILE)");
    if (!hum.empty() && !options.notch.empty())
        throw Failure("--notch " + options.notch, "gives the notches, and so does " + hum + "; give one of them");
    if (!options.notch.empty())
        return notchFrequencies(options.notch, "--notch " + options.notch);
    if (hum.empty())
        throw Failure("give the notches: --hum HZ (with --harmonics N), --hum auto FILE (a recording of the room) "
                      "or --notch HZ,...; see quillmere-render pipewire --help");
    if (options.hum[0] == "auto") {
        if (options.hum.size() < 2)
            throw Failure(hum, "takes a recording of the room to find the hum in: --hum auto room.wav");
        // The limit here counts the fundamental, --harmonics only those above it: --harmonics 2
        // looks at up to 3.
        const int upTo = options.harmonicsGiven ? options.harmonics + 1 : humHarmonicsLooked;
        return humNotchesIn(options.hum[1], upTo).hz;
    }
    const std::vector<double> fundamental = notchFrequencies(options.hum[0], hum);
    // A second word is refused unless the first is auto, as in --hum 50 room.wav.
    if (fundamental.size() != 1 || options.hum.size() > 1)
        throw Failure(hum + (options.hum.size() > 1 ? " " + options.hum[1] : ""),
                      "takes one frequency, the fundamental's (or auto and a recording)");
    return humFrequencies(fundamental[0], options.harmonics);
}

// The chain of notches at the rate, each over the Q asked for, placed.
std::vector<FragmentNotch> placedNotches(const PipewireOptions& options)
{
    OpenPlugin plugin(options.plugin, options.format);
    requireQuillmere(plugin);
    // Must come before the next line: it throws when neither --notch nor --hum is given, so hum[0]
    // exists there.
    const std::vector<double> hz = notchesAsked(options);
    const std::string given = options.notch.empty() ? "--hum " + options.hum[0] : "--notch " + options.notch;
    PluginSettings settings = baseSettings(plugin, "", 512);
    // Q goes in as text, the way an option would, so the plug-in's own parsing of values applies
    // to it.
    const std::vector<Assignment> q = plugin.values({"--q", "Q=" + shortestText(options.q)});
    settings.stages = stagesOver(q, notchChain(plugin.probe(), hz, given));
    const PluginSettings placed = settingsAt(settings, options.rate);
    std::vector<FragmentNotch> notches;
    for (const std::vector<Assignment>& stage : placed.stages) {
        FragmentNotch notch{};
        // A value carrying notchHz is the notch's Cutoff, and whatever else the stage holds is
        // taken for Q. That works because Q is the one value added to the chain; another parameter
        // set here would overwrite it.
        for (const Assignment& a : stage) {
            if (a.notchHz)
                notch.askedHz = *a.notchHz, notch.cutoff = a.plain;
            else
                notch.q = static_cast<float>(a.plain);
        }
        notches.push_back(notch);
    }
    return notches;
}

}  // namespace

int writePipewireFragment(const PipewireOptions& options)
{
    Fragment fragment;
    fragment.side = options.sink ? FragmentSide::output : FragmentSide::microphone;
    fragment.name = nameOf(options);
    fragment.device = deviceOf(options);
    // Removing needs just the name, so this returns before any notches are asked for or the
    // plug-in is opened.
    if (options.uninstall)
        return uninstallFragment(fragment.name);
    fragment.rate = options.rate;
    fragment.notches = placedNotches(options);
    // The whole text is made before anything is written, so a failure up to here leaves standard
    // output empty and nothing installed.
    const std::string text = fragmentText(fragment);
    if (options.install)
        return installFragment(fragment, text);
    // fwrite may only fill the buffer; the flush brings out an error such as a full disk while it
    // can still be reported.
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0)
        throw Failure("standard output", "cannot be written");
    return 0;
}
