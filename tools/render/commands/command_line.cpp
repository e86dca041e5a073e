/*
 * Describes the command line to CLI11, parses it and settles which command was asked for. Helpers
 * bind options to the fields of a CommandLine before the parse; filtering and response share one
 * set of plug-in options, of which params takes just the choice of plug-in. --set, --notch and
 * --harmonics go through callbacks, which keep the order of the first two and the presence of the
 * third. The parser reads a copy of the arguments in which an old option name is already replaced.
 * An empty result means that a command is ready to run, and a number is the exit status.
 */
#include "commands/command_line.h"

#include <CLI/CLI.hpp>
#include <cstdio>
#include <string_view>
#include <vector>

#include "audio/output_format.h"
#include "commands/option_checks.h"
#include "commands/pipewire_options.h"
#include "plugin/plugin_places.h"

namespace {

// The examples stand each in a paragraph of its own, so that the man page
// that help2man makes of this help shows each on lines of its own.
constexpr const char* examples = R"(
Examples:
  quillmere-render hum.wav -o clean.wav --set Cutoff=50 --set Q=10

  quillmere-render hum.wav -o clean.wav --notch 50 --set Q=10

  quillmere-render *.flac --out-dir clean --set Q=10 --stage notch=50 --stage notch=100 --stage notch=150

  quillmere-render voice.wav -o sweep.wav --set Q=4 --automate "Cutoff=0:200,5:2000"

  quillmere-render --set Cutoff=60,Q=8 --save-state hum60.state

  sox in.flac -t wav - | quillmere-render - -o - --notch 50 --set Q=10 | sox -t wav - out.flac

  quillmere-render voice.wav -n --notch 50

  quillmere-render params

  quillmere-render response --set Cutoff=1000 --set Q=0.5 --set Q=2 --set Q=10 -o notch.csv --plot notch.png

  quillmere-render test-recording -o hum.wav --hum 50

  quillmere-render hum take.wav

  quillmere-render take.wav -o clean.wav --hum auto

  quillmere-render pipewire --hum 50 --harmonics 4 --install

Exit status: 0 when everything was done; 1 when a file failed (the others still run)
or an input was cut short (its output not written, without --allow-short); 2 when
nothing was done: for the command line, the plug-in or a state file, or since every
file failed for another reason.)";

// By the rule told here, the first example makes three curves: Cutoff=1000 with Q=0.5, then a
// second Q starts the curve with Q=2, and a third the one with Q=10, both keeping Cutoff=1000.
constexpr const char* responseExamples = R"(
Consecutive --set (and --notch) options make one curve until one names a parameter
the curve has already; that starts the next curve, from the values of the one before.
Each curve's notches are told: where they lie and how deep.

Examples:
  quillmere-render response --set Cutoff=1000 --set Q=0.5 --set Q=2 --set Q=10 -o notch.csv --plot notch.png

  quillmere-render response --notch 50 --set Q=10 --rate 44100 -o hum50.csv --plot hum50.svg

With --stage, each curve is the chain of stages:

  quillmere-render response --set Q=10 --stage notch=50 --stage notch=100 --stage notch=150 --spectrum hum.wav --spectrum clean.wav -o hum.csv --plot hum.png

Exit status: 0 when the table (and the plot) was written; 1 when the table was
written but the plot could not be drawn; 2 when nothing was written.)";

constexpr const char* recordingExamples = R"(
Examples:
  quillmere-render test-recording -o hum.wav

  quillmere-render test-recording -o hum60.flac --hum 60 --harmonics 5 --seconds 4 --rate 44100

Exit status: 0 when the recording was written; 2 when nothing was written.)";

constexpr const char* humExamples = R"(
Finds mains hum: the fundamental near 50 or 60 Hz to the hundredth of a hertz, from
the first 60 s of each file, each harmonic's level above the noise around it, which
are worth a notch (10 dB above it, and where a harmonic lies), and the command that
removes them (--hum auto does the same while filtering).

Examples:
  quillmere-render hum take1.wav take2.flac

  quillmere-render hum --json take1.wav

Exit status: 0 when every file was read, with hum or without; 1 when a file could
not be read (the others are still told); 2 when none could.)";

constexpr const char* paramsExamples = R"(
Each parameter's ID, title, unit, range, default and steps, as the plug-in reports
them; --set, --stage and --automate take a parameter by its title or its ID.

Examples:
  quillmere-render params

  quillmere-render params --plugin ~/.vst3/quillmere.vst3

  quillmere-render params --plugin-format clap

Exit status: 0 when the parameters were listed; 2 when the plug-in could not be opened.)";

// The fixed part of the help for --plugin; pluginHelpNow adds what the search found on this run.
const std::string pluginHelp = "the plug-in to load: a VST3 bundle (or its module file), a CLAP module NAME.clap, "
                               "or an LV2 bundle NAME.lv2. Without it: the first quillmere.vst3 in the directory "
                               "above this program's own (as the build tree lays them out) or in its lib/vst3 (as "
                               "an installed prefix does), in ~/.vst3, /usr/local/lib/vst3 and /usr/lib/vst3";

// An empty found means that the search met no plug-in, and the help says so instead of showing an
// empty path.
std::string pluginHelpNow(const std::string& found)
{
    return pluginHelp + (found.empty() ? std::string(" (none is there now)") : " (now " + found + ")");
}

// --set and --notch go into one list, in the order given, so that a curve of
// `response` may take either.
void addSetOptions(CLI::App& app, std::vector<SettingOption>& set)
{
    // trigger_on_parse runs the callback at each occurrence, while the arguments are being read.
    // Run after the parse instead, the callbacks would go option by option and lose the order
    // between the two: `--set Q=4 --notch 50 --set Q=8` has to give three entries in just that
    // order.
    app.add_option_function<std::string>(
           "--set", [&set](const std::string& text) { set.push_back({"--set", text}); },
           "a parameter, by title in any case or by ID, as a plain value in its unit, or notch=HZ as --notch "
           "gives it; one or more, comma-separated: --set Cutoff=60 --set Q=8, or --set Cutoff=60,Q=8")
        ->type_name("NAME=VALUE")
        ->trigger_on_parse();
    // Each entry keeps the option's name beside its text, so a reader of the list can tell the two
    // apart. A list such as 50,100,150 is stored whole as one entry; it is neither split nor
    // checked as numbers here.
    app.add_option_function<std::string>(
           "--notch", [&set](const std::string& hz) { set.push_back({"--notch", hz}); },
           "puts the notch at HZ, at each file's sample rate: sets the plug-in's parameter in Hz (the Cutoff) to "
           "the value whose notch lies nearest HZ, and Q to 10 (a narrow notch) unless --set, the stage or a "
           "loaded state gives Q; the closing line names the values. The same as --set notch=HZ; a --stage takes "
           "notch=HZ too. A list makes a chain, one stage a notch: --notch 50, --notch 50,100,150")
        ->type_name("HZ[,HZ...]")
        ->trigger_on_parse();
}

// Which plug-in: --plugin, or the default places of --plugin-format's
// standard.
void addPluginPlace(CLI::App& app, std::string& plugin, std::string& format, const std::string& found)
{
    // Takes two plain strings rather than a PluginOptions, so that params, which has no settings,
    // can register the same pair. found goes into the help text only and is never stored in
    // plugin.
    app.add_option("--plugin", plugin, pluginHelpNow(found))->type_name("PATH");
    app.add_option("--plugin-format", format,
                   "the plug-in standard whose places to look in without --plugin: vst3 (the default); clap for "
                   "the first quillmere.clap in the directory above this program's own or in its lib/clap, in "
                   "each folder of CLAP_PATH, in ~/.clap and in /usr/lib/clap; lv2 for the first quillmere.lv2 "
                   "there or in its lib/lv2, in each folder of LV2_PATH, in ~/.lv2, /usr/local/lib/lv2 and "
                   "/usr/lib/lv2: --plugin-format clap")
        ->type_name("vst3|clap|lv2")
        ->transform(placedFormatName());
}

// --plugin-format's name of old, which the help leaves out: scripts that give
// it keep working. It is read as the new name before the parse (CLI11 names a
// hidden option nowhere in its messages), wherever the parser would take it
// for an option: before a "--" that ends the options.
constexpr std::string_view oldFormatName = "--format";

// Returns a copy of the arguments in which the old name is replaced, either alone or with its
// value attached. A value given as the next argument needs no change.
std::vector<std::string> withCurrentNames(int argc, char** argv)
{
    // The new name is longer than the old one, so it could not be written over the argument in
    // argv.
    std::vector<std::string> args(argv, argv + argc);
    // Starts at 1, as argument 0 is the program's name.
    for (size_t i = 1; i < args.size() && args[i] != "--"; ++i) {
        const std::string& arg = args[i];
        // The old name has to end where the argument does or at an equals sign: `--format=clap`
        // becomes `--plugin-format=clap`, while `--formats` stays as it is. The size is compared
        // first, so the character after the name is read only when there is one.
        if (arg.rfind(oldFormatName, 0) == 0 && (arg.size() == oldFormatName.size() || arg[oldFormatName.size()] == '='))
            args[i] = "--plugin-format" + arg.substr(oldFormatName.size());
    }
    return args;
}

// Used for filtering and again for response, each with its own PluginOptions. An option added here
// therefore appears in both commands and must make sense in both.
void addPluginOptions(CLI::App& app, PluginOptions& options, const std::string& found)
{
    addPluginPlace(app, options.plugin, options.format, found);
    addSetOptions(app, options.set);
    // One value for each --stage, so a file name after it is left for IN; repeat the option for
    // more stages. The commas inside a value are left in the string.
    app.add_option("--stage", options.stage,
                   "one more instance in series, with its own values over those of --set (hum and its "
                   "harmonics): --set Q=10 --stage notch=50 --stage notch=100 --stage Cutoff=150")
        ->type_name("NAME=VALUE,...")
        ->allow_extra_args(false);
    // Takes a frequency or the word auto, so no numeric range is attached here, unlike the --hum
    // of test-recording.
    app.add_option("--hum", options.hum,
                   "removes mains hum: a chain of narrow notches (as --notch 50,100,...) on HZ and --harmonics "
                   "harmonics above it; auto finds each file's hum first (as the hum command does) and notches "
                   "what it proposes: --hum 50, --hum 59.97 --harmonics 5, --hum auto")
        ->type_name("HZ|auto");
    // The default and a typed 3 leave the same number, so harmonicsGiven records that the option
    // was used at all. The range is checked before the callback runs, so n is 0 to 50 here.
    app.add_option_function<int>(
           "--harmonics", [&options](int n) { options.harmonics = n, options.harmonicsGiven = true; },
           "with --hum HZ: how many harmonics above the fundamental get a notch, 0 to 50 (default 3): --harmonics 2")
        ->type_name("N")
        ->check(bare(CLI::Range(0, 50)));
    app.add_option("--load-state", options.loadState,
                   "a state the plug-in saved (with --save-state, or by a host), restored before --set: "
                   "--load-state hum.state")
        ->type_name("FILE");
    // Both ends are allowed; 1 << 20 is 1048576.
    app.add_option("--block", options.blockSize, "samples per process call, 1 to 1048576 (default 512): --block 64")
        ->type_name("N")
        ->check(bare(CLI::Range(1, 1 << 20)));
}

// The --sample-format names, as the help lists them: "pcm16, pcm24, ... or alaw".
std::string sampleFormatList()
{
    const size_t count = std::size(sampleFormatNames);
    std::string list;
    // The separator goes before each name: none before the first, " or " before the last, a comma
    // before the others. With three names, i = 1 gives 2 < 3 and a comma, and i = 2 gives 3 < 3,
    // false, and so " or ".
    for (size_t i = 0; i < count; ++i)
        list += std::string(i == 0 ? "" : i + 1 < count ? ", " : " or ") + sampleFormatNames[i].name;
    return list;
}

// How the filtered files are written: their container, samples, names and the
// inputs cut short.
void addOutputOptions(CLI::App& app, FilterOptions& filter)
{
    // The accepted names come from the same table as the list in the help, so a format added to
    // the table shows up in both. The check keeps its own copy of the names, so this vector may
    // end with the function.
    std::vector<std::string> sampleFormats;
    for (const SampleFormatName& format : sampleFormatNames)
        sampleFormats.emplace_back(format.name);
    app.add_option("--type", filter.type,
                   "the outputs' container, whatever their names (standard output: wav by default); outputs "
                   "named by --out-dir or --suffix take its extension: --type flac")
        ->type_name("NAME");
    app.add_option("--sample-format", filter.sampleFormat,
                   "the outputs' samples instead of the input's (or the nearest the container holds): " +
                       sampleFormatList())
        ->type_name("FORMAT")
        ->check(bare(CLI::IsMember(sampleFormats)));
    // A negative value needs no equals sign: CLI11 hands an option its one required value even
    // when that begins with a dash, as in `--gain -3` and `--suffix -clean`.
    app.add_option("--gain", filter.gainDb,
                   "changes the outputs' level by DB decibels after the plug-in, before clipping and dither, -100 to "
                   "100 (the clip warning names the gain that keeps the peak below full scale): --gain -3")
        ->type_name("DB")
        ->check(bare(CLI::Range(-100.0, 100.0)));
    app.add_flag("--no-dither", filter.noDither,
                 "no TPDF dither at the last bit of integer outputs of 24 bits or fewer");
    app.add_option("--compression", filter.compression,
                   "for FLAC, Vorbis, Opus and MP3 outputs: 0 (largest, best) to 1 (smallest): --compression 0.8")
        ->type_name("LEVEL")
        ->check(bare(CLI::Range(0.0, 1.0)));
    app.add_option("--suffix", filter.suffix,
                   "each output beside its input (or in --out-dir), named with TEXT before the extension: "
                   "--suffix -clean makes take1-clean.wav of take1.wav")
        ->type_name("TEXT");
    app.add_flag("--no-clobber", filter.noClobber,
                 "refuses an output that exists, and keeps it, also one that appears while the tool runs, and "
                 "the state file of --save-state");
    app.add_flag("--allow-short", filter.allowShort,
                 "an input shorter than its header says (cut short) is told, and its output holds what was read, "
                 "with no failure; without it that output file is not written (one there stays as it was) and "
                 "the exit status is 1");
}

void addFilterOptions(CLI::App& app, FilterOptions& filter, const std::string& found)
{
    // Not marked as required, because --version, --save-state and the subcommands run without
    // input files. CLI11 takes a single - for a plain word, so it lands in inputs like a file
    // name.
    app.add_option("IN", filter.inputs, "audio files to filter (WAV, AIFF, FLAC, Ogg/Vorbis, ...; - for standard input)")
        ->type_name("");
    // The pointer is kept so that --out-dir and --null can name this option in their exclusions.
    auto* output = app.add_option("-o,--output", filter.output,
                                  "the filtered file, for one input (- for standard output): -o clean.wav")
                       ->type_name("OUT");
    // Exclusions work both ways: -o and --out-dir together are a parse error in either order.
    app.add_option("--out-dir", filter.outDir,
                   "a directory for the filtered files, named as their inputs, made when missing: --out-dir clean")
        ->type_name("DIR")
        ->excludes(output);
    addPluginOptions(app, filter.plugin, found);
    app.add_option("--automate", filter.automate,
                   "a parameter's plain values at times in seconds; between them one point per block, linear in "
                   "the normalised value: --automate \"Cutoff=0:200,5:2000\"")
        ->type_name("NAME=S:V,...")
        ->allow_extra_args(false);
    app.add_option("--save-state", filter.saveState, "writes the plug-in's state as set up: --save-state hum.state")
        ->type_name("FILE");
    addOutputOptions(app, filter);
    // PositiveNumber refuses 0, so the default can be had only by leaving the option out.
    app.add_option("-j,--jobs", filter.jobs, "files at once, each with its own instances (default: every core): -j 4")
        ->type_name("N")
        ->check(bare(CLI::PositiveNumber));
    app.add_flag("-q,--quiet", filter.quiet, "no progress bar and no closing lines; failures are still told");
    // Has to come after --out-dir and --suffix are registered, the latter in addOutputOptions:
    // get_option throws for a name that app does not know yet. Together the three exclusions rule
    // out every option here that names an output file for the audio.
    app.add_flag("-n,--null", filter.measureOnly,
                 "no output: each file is filtered and measured, and its closing line tells the peak and the "
                 "samples beyond full scale")
        ->excludes(output)
        ->excludes(app.get_option("--out-dir"))
        ->excludes(app.get_option("--suffix"));
}

// Shared by the help of both --rate options and built from the constants that their checks use, so
// the text follows when a limit changes.
const std::string rateLimits = std::to_string(lowestSampleRate) + " to " + std::to_string(highestSampleRate);

// Fills a record of its own: a --set written before the word response goes to the filter's
// settings and not to the curves. The returned pointer belongs to app and serves to ask after the
// parse whether the subcommand was given.
CLI::App* addResponse(CLI::App& app, ResponseCommand& response, const std::string& found)
{
    CLI::App* sub = app.add_subcommand(
        "response", "Measures the plug-in's magnitude and phase from its impulse response, for each curve of "
                    "settings, and writes them as CSV (and a plot)");
    // CLI11 gives a new subcommand its parent's footer, so without this call the help would end in
    // the main command's examples.
    sub->footer(responseExamples);
    addPluginOptions(*sub, response.plugin, found);
    sub->add_option("--rate", response.rate,
                    "sample rate in Hz, " + rateLimits +
                        " (default: that of the first --spectrum file, else 48000): --rate 44100")
        ->type_name("HZ")
        ->check(bare(CLI::Range(lowestSampleRate, highestSampleRate)));
    // Asked for only when the subcommand is given, so the requirement does not touch filtering.
    sub->add_option("-o,--output", response.response.csv, "the table: -o response.csv")->type_name("CSV")->required();
    sub->add_option("--plot", response.response.plot,
                    "draws the table with matplotlib, in any format it writes, by the name's extension (.png, "
                    ".svg, .pdf, .jpg, ...): --plot response.png")
        ->type_name("FILE");
    // Can be repeated, one file each time; a word after the file name is not taken as a further
    // spectrum.
    sub->add_option("--spectrum", response.response.spectra,
                    "also the level of a file's content per frequency, beside the curves: --spectrum hum.wav")
        ->type_name("FILE")
        ->allow_extra_args(false);
    sub->add_flag("-q,--quiet", response.response.quiet, "no closing lines; failures are still told");
    return sub;
}

// Needs no plug-in, so it registers none of the plug-in options and does not take found.
CLI::App* addTestRecording(CLI::App& app, RecordingOptions& recording)
{
    CLI::App* sub = app.add_subcommand(
        "test-recording", "Writes a test recording for hum removal: a 440 Hz tone and a little noise, with mains "
                          "hum and its harmonics");
    sub->footer(recordingExamples);
    sub->add_option("-o,--output", recording.output, "the recording (.wav, .aiff, .flac or .ogg): -o hum.wav")
        ->type_name("FILE")
        ->required();
    // A frequency only, in a field apart from the --hum of the plug-in options, which also takes
    // auto.
    sub->add_option("--hum", recording.hum, "the hum's frequency in Hz, 1 to 1000 (default 50): --hum 60")
        ->type_name("HZ")
        ->check(bare(CLI::Range(1.0, 1000.0)));
    sub->add_option("--harmonics", recording.harmonics, "harmonics above it, 0 to 50 (default 3): --harmonics 5")
        ->type_name("N")
        ->check(bare(CLI::Range(0, 50)));
    sub->add_option("--seconds", recording.seconds, "length, 0.1 to 3600 (default 10): --seconds 4")
        ->type_name("SECONDS")
        ->check(bare(CLI::Range(0.1, 3600.0)));
    sub->add_option("--rate", recording.sampleRate, "sample rate in Hz, " + rateLimits + " (default 48000): --rate 44100")
        ->type_name("HZ")
        ->check(bare(CLI::Range(lowestSampleRate, highestSampleRate)));
    return sub;
}

// A subcommand beside the option of the same name: `hum take.wav` reports on the file, while
// `take.wav --hum auto` filters it. It reads audio files alone and so takes no plug-in options.
CLI::App* addHum(CLI::App& app, HumOptions& hum)
{
    CLI::App* sub = app.add_subcommand("hum", "Finds mains hum and its harmonics in audio files, and tells how to "
                                              "remove them");
    sub->footer(humExamples);
    // Required, unlike the IN of filtering: CLI11 refuses the subcommand when no file is named.
    sub->add_option("FILE", hum.inputs, "audio files to look in (- for standard input)")->type_name("")->required();
    sub->add_flag("--json", hum.json, "tells as JSON: an array with one object a file");
    return sub;
}

// Registers only the choice of plug-in; --set and the other settings are unknown to this
// subcommand and make the parse fail.
CLI::App* addParams(CLI::App& app, ParamsCommand& params, const std::string& found)
{
    CLI::App* sub = app.add_subcommand("params", "Lists the plug-in's parameters");
    sub->footer(paramsExamples);
    addPluginPlace(*sub, params.plugin, params.format, found);
    return sub;
}

}  // namespace

// An empty result means that line is filled and line.command names what to run. A number is the
// status to exit with, and line may then be filled in part. Fields whose options are not given
// keep what they held on entry, so line has to arrive with its defaults.
std::optional<int> readCommandLine(int argc, char** argv, CommandLine& line)
{
    // Looked up before any option is declared, as the help texts quote the path. It is the vst3
    // default whatever --plugin-format says, since nothing has been parsed yet.
    const std::string found = defaultPlugin("vst3");
    CLI::App app{"Filters audio files through the quillmere notch filter, one instance per channel, loading the "
                 "plug-in as a host does; `response` draws what it does, `hum` finds mains hum to remove, "
                 "`pipewire` writes the PipeWire configuration of a hum-free microphone, `params` lists its "
                 "parameters."};
    app.footer(examples);
    // None or one: without a subcommand the options and files are for filtering.
    app.require_subcommand(0, 1);
    addFilterOptions(app, line.filter, found);
    bool version = false;
    // A plain flag rather than CLI11's version flag, which would print a fixed text and end the
    // parse at once. This way the parse goes on, and --plugin is known by the time the version is
    // told.
    app.add_flag("--version", version,
                 "the program's version, and the plug-in's name and version (--plugin's, else the default one's)");
    const CLI::App* response = addResponse(app, line.response, found);
    const CLI::App* recording = addTestRecording(app, line.recording);
    const CLI::App* params = addParams(app, line.params, found);
    const CLI::App* hum = addHum(app, line.hum);
    // The format is read before the parse, so this looks up the default plug-in for the format
    // that line.pipewire holds on entry, not for one given as an argument.
    const CLI::App* pipewire = addPipewire(app, line.pipewire, defaultPlugin(line.pipewire.format));
    std::vector<std::string> args = withCurrentNames(argc, argv);
    // parse() wants an array like argv. The pointers lead into the strings of args, so args must
    // neither change nor end before the parse is done. The program's name stays first, where CLI11
    // expects it.
    std::vector<char*> pointers;
    for (std::string& arg : args)
        pointers.push_back(arg.data());
    try {
        app.parse(static_cast<int>(pointers.size()), pointers.data());
    } catch (const CLI::ParseError& error) {
        // CLI11 reports --help as an exception too, with exit code 0; exit() prints the help and
        // returns that 0.
        if (error.get_exit_code() == 0)
            return app.exit(error);
        // CLI11 has a different code for each kind of error; all of them become the 2 that the
        // help promises. Standard error keeps the message out of audio written to standard output.
        std::fprintf(stderr, "quillmere-render: %s\n", error.what());
        return 2;
    }
    // A subcommand converts to true once the parse has met it, and at most one can, so only the
    // place of version matters: `--version params` tells the version. With none of them, the
    // command is filtering.
    line.command = version     ? CommandName::version
                   : *response  ? CommandName::response
                   : *recording ? CommandName::testRecording
                   : *params    ? CommandName::params
                   : *hum       ? CommandName::hum
                   : *pipewire  ? CommandName::pipewire
                                : CommandName::filter;
    return std::nullopt;
}
