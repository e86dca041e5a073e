/*
 * Declares the pipewire subcommand to CLI11 and ties its options to a PipewireOptions. Nothing is
 * parsed here: addPipewire only registers, and CLI11 fills the fields later through the references
 * and callbacks it was given, so the options object must outlive the parse. Ranges that belong to
 * one option alone are checked by that option; how the notch options combine is not decided here.
 * Limits shown in the help are built from the same values as the checks, so the two agree.
 */
#include "commands/pipewire_options.h"

#include <CLI/CLI.hpp>

#include <vector>

#include "commands/option_checks.h"
#include "commands/options.h"
#include "messages/number_text.h"
#include "params/parameters.h"
#include "plugin/plugin_places.h"

namespace {

// Q's row, whose range --q takes.
constexpr const ParameterData& qRow = parameterInData[1];
// The row is chosen by its index, so reordering the parameters would give --q another parameter's
// range; this stops the build instead.
static_assert(qRow.id == parameterIdQ);

// Each example a paragraph of its own, so that the man page help2man makes of
// the help shows each on lines of its own.
constexpr const char* pipewireFooter = R"(
The fragment goes to standard output, or with --install where PipeWire reads a
user's configuration; PipeWire loads it when it starts again:
systemctl --user restart pipewire. Each Cutoff is placed as --notch places it,
for --rate: best the graph's rate, which pw-metadata -n settings 0 clock.rate
shows (else PipeWire resamples into the chain and out of it).

Mains frequency drifts (49.93 Hz is a real value), and a Q 10 notch 0.07 Hz off
the hum takes only about 31 dB of it (Q 5: 37 dB): --hum auto FILE, a recording
of the room, sets the exact fundamental, and a lower --q widens the notches.

Examples:
  quillmere-render pipewire --hum 50 --harmonics 4 --install

  quillmere-render pipewire --hum auto room.wav --install

  quillmere-render pipewire --notch 60,120,180 --q 5 --source alsa_input.usb-mic.mono-fallback --install

  quillmere-render pipewire --sink --hum 60 --harmonics 4 --install

  quillmere-render pipewire --hum 50 --harmonics 4 > hum-free-microphone.conf

  quillmere-render pipewire --uninstall

Exit status: 0 when the fragment was written, put in place or taken away (or
there was none to take away); 2 when nothing was done.)";

// The parameter only changes the closing words: the path found, or that there is none at present
// when it is empty.
std::string pluginHelp(const std::string& found)
{
    return "the plug-in the Cutoffs are placed on: quillmere's LV2 bundle, which PipeWire loads (or its VST3 or "
           "CLAP form, which sound the same). Without it: the first quillmere.lv2 in the directory above this "
           "program's own or in its lib/lv2, in each folder of LV2_PATH, in ~/.lv2, /usr/local/lib/lv2 and "
           "/usr/lib/lv2" +
           (found.empty() ? std::string(" (none is there now)") : " (now " + found + ")");
}

void addNotchOptions(CLI::App& sub, PipewireOptions& options)
{
    // Takes one or two words into a vector: --hum 50 gives {"50"} and --hum auto room.wav gives
    // {"auto", "room.wav"}. They stay text, and what they mean is not checked at this point.
    sub.add_option("--hum", options.hum,
                   "the notches of mains hum: on HZ and --harmonics harmonics above it, or on the hum that "
                   "`quillmere-render hum` finds in FILE, a recording of the room (the fundamental to the hundredth "
                   "of a hertz, and the harmonics worth a notch): --hum 50, --hum 59.97 --harmonics 5, "
                   "--hum auto room.wav")
        ->type_name("HZ|auto FILE")
        ->expected(1, 2);
    // A callback instead of a plain binding, because it must also record that the option was
    // given: --harmonics 3 would otherwise look just like the default of 3, and with auto the
    // difference counts.
    sub.add_option_function<int>(
           "--harmonics", [&options](int n) { options.harmonics = n, options.harmonicsGiven = true; },
           "with --hum: how many harmonics above the fundamental get a notch, 0 to 50 (default 3; with auto, each "
           "it finds worth one): --harmonics 4")
        ->type_name("N")
        ->check(bare(CLI::Range(0, 50)));
    // Kept as one string, commas included; the list is not split or checked while parsing.
    sub.add_option("--notch", options.notch, "notches on these frequencies instead: --notch 50,100,150")
        ->type_name("HZ[,HZ...]");
    // The help text and the check both read qRow, so a changed range of the parameter reaches both
    // at once.
    sub.add_option("--q", options.q,
                   "each notch's Q, " + numberText(qRow.min) + " to " + numberText(qRow.max) +
                       " (default 10, the narrowest); a lower one is wider, for hum that drifts: --q 5")
        ->type_name("Q")
        ->check(bare(CLI::Range(qRow.min, qRow.max)));
    sub.add_option("--rate", options.rate,
                   "the rate the chain runs at, which the Cutoffs are placed for: best the graph's, which "
                   "pw-metadata -n settings 0 clock.rate shows; " +
                       std::to_string(lowestSampleRate) + " to " + std::to_string(highestSampleRate) +
                       " (default 48000): --rate 44100")
        ->type_name("HZ")
        ->check(bare(CLI::Range(lowestSampleRate, highestSampleRate)));
}

void addDeviceOptions(CLI::App& sub, PipewireOptions& options)
{
    sub.add_option("--source", options.source,
                   "the microphone to follow, by its node name (as pw-cli ls Node lists it), instead of the default "
                   "one, whichever that is: --source alsa_input.usb-mic.mono-fallback")
        ->type_name("NAME");
    // The name is optional, so a plain binding to a string would not tell "--sink" from no --sink
    // at all. The callback sets the flag in both forms and leaves the target empty for the default
    // output: --sink gives true and "", --sink NAME gives true and NAME.
    sub.add_option_function<std::vector<std::string>>(
           "--sink",
           [&options](const std::vector<std::string>& target) {
               options.sink = true;
               options.sinkTarget = target.empty() ? "" : target.front();
           },
           "a hum-free output instead, \"Hum-free output\" (an Audio/Sink): what applications play into it is "
           "filtered, each of its two channels, and played by the default output, or by the one NAME names: "
           "--sink, --sink alsa_output.pci-0000_00_1f.3.analog-stereo")
        ->type_name("[NAME]")
        ->expected(0, 1);
    // No default is stored, since it depends on whether --sink is given, and the options may come
    // in any order.
    sub.add_option("--name", options.name,
                   "what applications call it (default \"Hum-free microphone\", with --sink \"Hum-free output\"), "
                   "which also names the file of --install: --name \"Desk microphone\"")
        ->type_name("TEXT");
}

}  // namespace

// found is the plug-in located beforehand, if any, and is used only in the help of --plugin; it
// does not set options.plugin.
CLI::App* addPipewire(CLI::App& app, PipewireOptions& options, const std::string& found)
{
    CLI::App* sub = app.add_subcommand(
        "pipewire", "Writes the PipeWire configuration of a hum-free microphone: quillmere's notches on a "
                    "microphone, in PipeWire's filter-chain, for every application to record");
    sub->footer(pipewireFooter);
    addNotchOptions(*sub, options);
    addDeviceOptions(*sub, options);
    // The pointer is kept so that --uninstall can name this option as one it excludes, which is
    // why --install is declared first. CLI11 applies the exclusion both ways and rejects a command
    // line that has the two together.
    CLI::Option* install = sub->add_flag(
        "--install", options.install,
        "puts the fragment where PipeWire reads it, as $XDG_CONFIG_HOME/pipewire/pipewire.conf.d/quillmere-NAME.conf "
        "(~/.config/pipewire/... without XDG_CONFIG_HOME), whole or not at all, making the folder; it replaces "
        "only a fragment it wrote, and tells how to restart PipeWire");
    sub->add_flag("--uninstall", options.uninstall,
                  "removes the fragment that --install wrote for the name (and no other file)")
        ->excludes(install);
    sub->add_option("--plugin", options.plugin, pluginHelp(found))->type_name("PATH");
    // A transform, unlike a check, may rewrite the word before it is stored in options.format.
    // Without the option the field keeps the default that PipewireOptions gives it.
    sub->add_option("--plugin-format", options.format,
                    "the plug-in standard whose places to look in without --plugin: lv2 (the default), vst3 or clap, "
                    "as for filtering files")
        ->type_name("lv2|vst3|clap")
        ->transform(placedFormatName());
    return sub;
}
