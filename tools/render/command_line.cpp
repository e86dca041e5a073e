/*
 * Turns the program's arguments into a CommandLine with CLI11. The add functions first bind
 * options to fields of line, and the parse then fills those fields and applies the range checks.
 * Filtering is the top-level command, while response and test-recording are subcommands with
 * option records of their own; the plug-in options are registered once for filtering and once for
 * response. The caller gets an empty optional when there is a command to run, and an exit status
 * when the program should end.
 */
#include "command_line.h"

#include <CLI/CLI.hpp>
#include <cstdio>

#include "plugin_places.h"

namespace {

// A raw literal, so quotes and line ends reach the help as they stand. A closing parenthesis
// directly before a double quote would end it early.
constexpr const char* examples = R"(
Examples:
  quillmere-render hum.wav -o clean.wav --set Cutoff=50 --set Q=10
  quillmere-render *.flac --out-dir clean --set Q=10 --stage Cutoff=50 --stage Cutoff=100 --stage Cutoff=150
  quillmere-render voice.wav -o sweep.wav --set Q=4 --automate "Cutoff=0:200,5:2000"
  quillmere-render --set Cutoff=60,Q=8 --save-state hum60.state
  sox in.flac -t wav - | quillmere-render - -o - --set Cutoff=50,Q=10 | sox -t wav - out.flac
  quillmere-render response --set Cutoff=1000 --set Q=0.5 --set Q=2 --set Q=10 -o notch.csv --plot notch.png
  quillmere-render test-recording -o hum.wav --hum 50

Exit status: 0 when everything was done; 1 when a file failed (the others still run);
2 when nothing was done: for the command line, the plug-in or a state file, or since
every file failed.)";

// The backslash and the line end after it stay in the text, since a raw literal joins no lines;
// the help shows a command that can be pasted into a shell.
constexpr const char* responseExamples = R"(
Consecutive --set options make one curve until one names a parameter the curve has
already; that starts the next curve, from the values of the one before:
  quillmere-render response --set Cutoff=1000 --set Q=0.5 --set Q=2 --set Q=10 -o notch.csv --plot notch.png
With --stage, each curve is the chain of stages:
  quillmere-render response --set Q=10 --stage Cutoff=50 --stage Cutoff=100 --stage Cutoff=150 \
      --spectrum hum.wav --spectrum clean.wav -o hum.csv --plot hum.png)";

// Registers the options that filtering and response have in common. found serves the help text
// alone: without --plugin, nothing here writes a path into options.plugin.
void addPluginOptions(CLI::App& app, PluginOptions& options, const std::string& found)
{
    app.add_option("--plugin", options.plugin,
                   "the plug-in to load: a VST3 bundle (or its module file), a CLAP module NAME.clap, or an "
                   "LV2 bundle NAME.lv2. Without it: the first quillmere.vst3 in the "
                   "directory above this program's own (as the build tree and `scripts/install.sh DIR` lay "
                   "them out), in ~/.vst3, /usr/local/lib/vst3 and /usr/lib/vst3" +
                       (found.empty() ? std::string(" (none is there now)") : " (now " + found + ")"))
        ->type_name("PATH");
    // The transform accepts a listed name in any case and stores the list's own spelling in
    // options.format, so that later comparisons meet one form only.
    app.add_option("--format", options.format,
                   "whose places to look in without --plugin: VST3 (the default), or CLAP for the first "
                   "quillmere.clap in the directory above this program's own, in each folder of CLAP_PATH, in "
                   "~/.clap and in /usr/lib/clap: --format clap")
        ->type_name("FORMAT")
        ->transform(CLI::IsMember(std::vector<std::string>(std::begin(placedFormats), std::end(placedFormats)),
                                  CLI::ignore_case));
    // The option may be repeated, but each takes one value: without allow_extra_args(false), a
    // list option would also swallow the words after it, and `--set Q=10 hum.wav` would lose its
    // input file. Commas are not split here, so `Cutoff=60,Q=8` arrives as one string.
    app.add_option("--set", options.set,
                   "a parameter, by title in any case or by ID, as a plain value in its unit; one or more, "
                   "comma-separated: --set Cutoff=60 --set Q=8, or --set Cutoff=60,Q=8")
        ->type_name("NAME=VALUE")
        ->allow_extra_args(false);
    app.add_option("--stage", options.stage,
                   "one more instance in series, with its own values over those of --set (hum and its "
                   "harmonics): --set Q=10 --stage Cutoff=50 --stage Cutoff=100 --stage Cutoff=150")
        ->type_name("NAME=VALUE,...")
        ->allow_extra_args(false);
    app.add_option("--load-state", options.loadState,
                   "a state the plug-in saved (with --save-state, or by a host), restored before --set: "
                   "--load-state hum.state")
        ->type_name("FILE");
    // Both ends are allowed; 1 << 20 is the 1048576 the help names.
    app.add_option("--block", options.blockSize, "samples per process call, 1 to 1048576 (default 512): --block 64")
        ->type_name("N")
        ->check(CLI::Range(1, 1 << 20));
}

// How the filtered files are written: their container, samples, names and the
// inputs cut short.
void addOutputOptions(CLI::App& app, FilterOptions& filter)
{
    app.add_option("--type", filter.type,
                   "the outputs' container, whatever their names (standard output: wav by default): --type flac")
        ->type_name("NAME");
    app.add_option("--sample-format", filter.sampleFormat,
                   "the outputs' samples instead of the input's (or the nearest the container holds): pcm16, "
                   "pcm24, pcm32, float, double, u8, ulaw or alaw")
        ->type_name("FORMAT")
        ->check(CLI::IsMember({"pcm16", "pcm24", "pcm32", "float", "double", "u8", "ulaw", "alaw"}));
    app.add_flag("--no-dither", filter.noDither,
                 "no TPDF dither at the last bit of integer outputs of 24 bits or fewer");
    app.add_option("--compression", filter.compression,
                   "for FLAC, Vorbis, Opus and MP3 outputs: 0 (largest, best) to 1 (smallest): --compression 0.8")
        ->type_name("LEVEL")
        ->check(CLI::Range(0.0, 1.0));
    // CLI11 hands an option its one required value even when that begins with a dash, which is why
    // `--suffix -clean` works.
    app.add_option("--suffix", filter.suffix,
                   "each output beside its input (or in --out-dir), named with TEXT before the extension: "
                   "--suffix -clean makes take1-clean.wav of take1.wav")
        ->type_name("TEXT");
    app.add_flag("--no-clobber", filter.noClobber, "refuses an output that exists, and keeps it");
    app.add_flag("--allow-short", filter.allowShort,
                 "an input shorter than its header says is told, and written, but does not fail");
}

void addFilterOptions(CLI::App& app, FilterOptions& filter, const std::string& found)
{
    // Not marked as required, because the subcommands and a lone --save-state run without input
    // files. CLI11 takes a single - for a plain word, so it lands in inputs like a file name.
    app.add_option("IN", filter.inputs, "audio files to filter (WAV, AIFF, FLAC, Ogg/Vorbis, ...; - for standard input)")
        ->type_name("");
    auto* output = app.add_option("-o,--output", filter.output,
                                  "the filtered file, for one input (- for standard output): -o clean.wav")
                       ->type_name("OUT");
    // The exclusion works both ways: giving -o and --out-dir together is a parse error, whichever
    // comes first.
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
    app.add_option("-j,--jobs", filter.jobs, "files at once, each with its own instances (default: every core): -j 4")
        ->type_name("N")
        ->check(CLI::PositiveNumber);
    app.add_flag("-q,--quiet", filter.quiet, "no progress bar and no closing lines; failures are still told");
}

// The plug-in options here fill response.plugin and not the filter's. Options written before the
// word response belong to the top-level command and so do not reach the curves.
CLI::App* addResponse(CLI::App& app, ResponseCommand& response, const std::string& found)
{
    CLI::App* sub = app.add_subcommand(
        "response", "Measures the plug-in's magnitude and phase from its impulse response, for each curve of "
                    "settings, and writes them as CSV (and a plot)");
    sub->footer(responseExamples);
    addPluginOptions(*sub, response.plugin, found);
    sub->add_option("--rate", response.rate, "sample rate in Hz (default: that of the first --spectrum file, else 48000): --rate 44100")
        ->type_name("HZ")
        ->check(CLI::Range(1000.0, 1536000.0));
    // CLI11 asks for a required option of a subcommand only when that subcommand is given, so
    // filtering without -o still parses.
    sub->add_option("-o,--output", response.response.csv, "the table: -o response.csv")->type_name("CSV")->required();
    sub->add_option("--plot", response.response.plot, "draws the table with matplotlib (PNG, SVG or PDF by the name): --plot response.png")
        ->type_name("FILE");
    sub->add_option("--spectrum", response.response.spectra,
                    "also the level of a file's content per frequency, beside the curves: --spectrum hum.wav")
        ->type_name("FILE")
        ->allow_extra_args(false);
    return sub;
}

// The returned pointer belongs to app; the caller uses it after the parse to ask whether the
// subcommand was given.
CLI::App* addTestRecording(CLI::App& app, RecordingOptions& recording)
{
    CLI::App* sub = app.add_subcommand(
        "test-recording", "Writes a test recording for hum removal: a 440 Hz tone and a little noise, with mains "
                          "hum and its harmonics");
    sub->add_option("-o,--output", recording.output, "the recording (.wav, .aiff, .flac or .ogg): -o hum.wav")
        ->type_name("FILE")
        ->required();
    sub->add_option("--hum", recording.hum, "the hum's frequency in Hz (default 50): --hum 60")->check(CLI::Range(1.0, 1000.0));
    sub->add_option("--harmonics", recording.harmonics, "harmonics above it (default 3): --harmonics 5")->check(CLI::Range(0, 50));
    sub->add_option("--seconds", recording.seconds, "length (default 10): --seconds 4")->check(CLI::Range(0.1, 3600.0));
    sub->add_option("--rate", recording.sampleRate, "sample rate in Hz (default 48000): --rate 44100")->check(CLI::Range(1000, 768000));
    return sub;
}

}  // namespace

// An empty result means that line is filled and line.command names what to run. A number is the
// status to exit with, and line may then be filled in part. line is bound by reference, so
// defaults it holds on entry stay wherever an option is not given.
std::optional<int> readCommandLine(int argc, char** argv, CommandLine& line)
{
    // Looked up before any option is declared, since both help texts quote the path.
    const std::string found = defaultPlugin("VST3");
    CLI::App app{"Filters audio files through the quillmere notch filter, one instance per channel, loading the "
                 "plug-in as a host does; `response` draws what it does."};
    // Set before the subcommands are added, because CLI11 copies the footer into each as it is
    // created: test-recording, which sets none, shows these examples too.
    app.footer(examples);
    app.require_subcommand(0, 1);
    addFilterOptions(app, line.filter, found);
    const CLI::App* response = addResponse(app, line.response, found);
    const CLI::App* recording = addTestRecording(app, line.recording);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        // CLI11 reports --help as an exception too, with exit code 0; exit() prints the help and
        // returns that 0.
        if (error.get_exit_code() == 0)
            return app.exit(error);
        // CLI11 has a different code for each kind of error; all of them become the 2 that the
        // help promises. The message goes to standard error, as standard output may carry audio
        // with `-o -`.
        std::fprintf(stderr, "quillmere-render: %s\n", error.what());
        return 2;
    }
    // A subcommand converts to true once the parse has met it. At most one can be given, so the
    // order of these tests does not matter, and none means filtering.
    line.command = *response ? CommandName::response : *recording ? CommandName::testRecording : CommandName::filter;
    return std::nullopt;
}
