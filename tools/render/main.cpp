// quillmere-render: filters audio files through the quillmere plug-in, and
// measures and draws its response, loading the bundle as a host does.
#include <sched.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "audio_file.h"
#include "failure.h"
#include "output_file.h"
#include "render_files.h"
#include "response.h"
#include "test_recording.h"

namespace fs = std::filesystem;

namespace {

// ---------------------------------------------------------------------------
// Where the plug-in is found without --plugin.

std::vector<std::string> bundlePlaces()
{
    // The order is the order of preference, as defaultBundle takes the first place that exists:
    // beside the program's own tree, then the user's directory, then the system's.
    std::vector<std::string> places;
    std::error_code error;
    // The link gives the program's real path, however it was started. The first parent_path drops
    // the program's name and the second its directory: /opt/q/bin/quillmere-render leads to
    // /opt/q/quillmere.vst3.
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    if (!error)
        places.push_back((self.parent_path().parent_path() / "quillmere.vst3").string());
    // An empty HOME is left out like an unset one, since it would give the relative path
    // .vst3/quillmere.vst3 and so search the current directory.
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0')
        places.push_back((fs::path(home) / ".vst3" / "quillmere.vst3").string());
    places.push_back("/usr/local/lib/vst3/quillmere.vst3");
    places.push_back("/usr/lib/vst3/quillmere.vst3");
    return places;
}

// Returns an empty string when no place has the bundle. That is no error yet: the help text
// reports it, and OpenPlugin throws only if --plugin wasn't given either.
std::string defaultBundle()
{
    for (const std::string& place : bundlePlaces()) {
        // A place that can't be examined gives false through the error_code overload, so the
        // search goes on to the next one instead of throwing.
        std::error_code error;
        if (fs::is_directory(place, error))
            return place;
    }
    return {};
}

// Takes the cores the scheduler allows this process, so a run pinned to 2 cores of 8 counts 2; the
// number of online cores is the fallback when the mask can't be had.
int coreCount()
{
    cpu_set_t cores;
    if (sched_getaffinity(0, sizeof cores, &cores) == 0)
        return CPU_COUNT(&cores);
    return static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN));
}

// ---------------------------------------------------------------------------
// The options, as given.

struct PluginOptions {
    // Empty means that --plugin wasn't given, and OpenPlugin then searches the usual places.
    std::string plugin;
    std::string loadState;
    // One text per --set, kept unparsed, because names and units can be resolved only once the
    // plug-in is open.
    std::vector<std::string> set;
    std::vector<std::string> stage;
    int blockSize = 512;
};

// The initial values stand for options not given: an empty output and outDir are told apart from a
// given one in filterFiles, and jobs at 0 means one per available core.
struct FilterOptions {
    PluginOptions plugin;
    std::vector<std::string> inputs;
    std::string output;
    std::string outDir;
    std::vector<std::string> automate;
    std::string saveState;
    std::string sampleFormat;
    int jobs = 0;
    bool quiet = false;
};

struct ResponseCommand {
    PluginOptions plugin;
    ResponseOptions response;
    // 0 means not given; drawResponse then picks the rate. The option's range starts at 1000, so a
    // user can't enter 0 by hand.
    double rate = 0.0;
};

// Called once for the filtering options and once for the response subcommand, each time with its
// own PluginOptions. The parser keeps references to the fields and fills them during parse, so
// options must live until then. found serves only the help text.
void addPluginOptions(CLI::App& app, PluginOptions& options, const std::string& found)
{
    app.add_option("--plugin", options.plugin,
                   "the VST3 bundle (or its module file) to load. Without it: the first quillmere.vst3 in the "
                   "directory above this program's own (as the build tree and `scripts/install.sh DIR` lay "
                   "them out), in ~/.vst3, /usr/local/lib/vst3 and /usr/lib/vst3" +
                       (found.empty() ? std::string(" (none is there now)") : " (now " + found + ")"))
        ->type_name("PATH");
    // A vector option would otherwise take the words after it as further values. With extra
    // arguments off, "--set Q=8 hum.wav" leaves hum.wav to the input files. --stage needs the
    // same.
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
    // The upper bound 1 << 20 is the 1048576 named in the help text; the two must change together.
    app.add_option("--block", options.blockSize, "samples per process call, 1 to 1048576 (default 512): --block 64")
        ->type_name("N")
        ->check(CLI::Range(1, 1 << 20));
}

// ---------------------------------------------------------------------------
// The plug-in, opened once for the whole run.

class OpenPlugin {
public:
    // Each step needs the one before: the module gives the class ID, the ID and the host context
    // give the probe instance, and its controller lists the parameters. A step that fails throws
    // Failure, so a constructed OpenPlugin has all of them.
    explicit OpenPlugin(const std::string& given)
    {
        path = given.empty() ? defaultBundle() : given;
        if (path.empty())
            throw Failure("quillmere.vst3", "not found in any of its places; give --plugin PATH");
        std::string error;
        if (!pluginModuleOpen(owned.module, path, error))
            throw Failure(path, error);
        if (!pluginModuleFindClass(module(), "Audio Module Class", "Fx", cid))
            throw Failure(path, "has no audio effect class");
        hostContextInit(context);
        if (!instanceCreate(probe.instance, module(), cid, asUnknown(context), error))
            throw Failure(path, error);
        parameters = listParameters(probe.instance.controller);
    }

    const PluginModule& module() const { return owned.module; }

    // The name the factory gives the class.
    std::string className() const
    {
        // Finds the class again by comparing IDs, as only the ID was kept at opening. If no entry
        // matches, the path stands in for the name.
        IPluginFactory* factory = module().factory;
        for (int32 i = 0; i < factory->vtbl->countClasses(factory); ++i) {
            PClassInfo info{};
            if (factory->vtbl->getClassInfo(factory, i, &info) == kResultOk &&
                std::memcmp(info.cid, cid, sizeof cid) == 0)
                return std::string(info.name, strnlen(info.name, sizeof info.name));
        }
        return path;
    }

    std::string path;
    // The order of these members matters: they are destroyed in reverse, so the probe goes before
    // the host context it was given and before the module whose code it runs.
    OwnedModule owned;
    TUID cid{};
    HostContext context{};
    OwnedInstance probe;  // asked for parameters and conversions, and tried with a state
    std::vector<Parameter> parameters;
};

// The settings every instance starts from: the state (tried on the probe) and
// the block size; the values are the caller's.
PluginSettings baseSettings(OpenPlugin& plugin, const PluginOptions& options)
{
    PluginSettings settings;
    // A pointer into plugin, not a copy, so the OpenPlugin must outlive the settings and whatever
    // is started from them.
    settings.module = &plugin.module();
    std::memcpy(settings.cid, plugin.cid, sizeof settings.cid);
    settings.parameters = plugin.parameters;
    settings.blockSize = options.blockSize;
    // Trying the state on the probe reports an unusable file once, under its own name, before
    // files are rendered or curves measured. hasState records that a state was given, which
    // drawResponse also uses for its label.
    if (!options.loadState.empty()) {
        settings.state = readStateFile(options.loadState);
        settings.hasState = true;
        std::string error;
        if (!instanceSetState(plugin.probe.instance, settings.state, error))
            throw Failure(options.loadState, error);
    }
    return settings;
}

IEditController* controllerOf(OpenPlugin& plugin)
{
    return plugin.probe.instance.controller;
}

// values with over's values in place of (or beside) their own.
std::vector<Assignment> overlaid(std::vector<Assignment> values, const std::vector<Assignment>& over)
{
    // values is the function's own copy, so the caller's list is untouched. With Cutoff=60, Q=8
    // and over holding Cutoff=50, the result is Cutoff=50, Q=8: a replaced value keeps its
    // position, and a new one goes to the end.
    for (const Assignment& a : over) {
        auto same = std::find_if(values.begin(), values.end(), [&](const Assignment& v) { return v.id == a.id; });
        if (same != values.end())
            *same = a;
        else
            values.push_back(a);
    }
    return values;
}

// Compares IDs, so a parameter given once by title and once by number counts as the same one.
bool names(const std::vector<Assignment>& values, ParamID id)
{
    return std::any_of(values.begin(), values.end(), [&](const Assignment& v) { return v.id == id; });
}

std::vector<std::vector<Assignment>> stagesOf(OpenPlugin& plugin, const std::vector<std::string>& stages)
{
    std::vector<std::vector<Assignment>> own;
    for (const std::string& stage : stages)
        own.push_back(parseAssignments(controllerOf(plugin), plugin.parameters, "--stage", stage));
    // The result has at least one stage. Without --stage it is a single empty one, so the callers'
    // loops run once and the --set values alone make up the instance.
    if (own.empty())
        own.emplace_back();
    return own;
}

// ---------------------------------------------------------------------------
// Filtering files

int filterFiles(const FilterOptions& options)
{
    OpenPlugin plugin(options.plugin.plugin);
    PluginSettings settings = baseSettings(plugin, options.plugin);

    std::vector<Assignment> set;
    for (const std::string& text : options.plugin.set) {
        for (const Assignment& a : parseAssignments(controllerOf(plugin), plugin.parameters, "--set", text)) {
            // A repeat is refused here, whereas in curveValues it starts a new curve: files are
            // filtered with one set of values.
            if (names(set, a.id))
                throw Failure("--set " + text, a.title + " is already set; use --stage for instances in series");
            set.push_back(a);
        }
    }
    // Replaces whatever stages the settings began with. Each stage gets the shared values with its
    // own on top: --set Q=10 --stage Cutoff=50 --stage Cutoff=100 gives two stages, both with
    // Q=10.
    settings.stages.clear();
    for (const std::vector<Assignment>& own : stagesOf(plugin, options.plugin.stage))
        settings.stages.push_back(overlaid(set, own));
    // Must follow the building of the stages, which the check below searches.
    for (const std::string& text : options.automate) {
        Automation a = parseAutomation(controllerOf(plugin), plugin.parameters, "--automate", text);
        for (const Automation& other : settings.automation) {
            if (other.id == a.id)
                throw Failure("--automate " + text, a.title + " is already automated");
        }
        // The stages already contain the --set values, so this one loop finds a clash with --set
        // as well as with --stage.
        for (const std::vector<Assignment>& stage : settings.stages) {
            if (names(stage, a.id))
                throw Failure("--automate " + text, a.title + " is also given a fixed value");
        }
        settings.automation.push_back(std::move(a));
    }

    // Stands before the test for inputs, so that --save-state works alone, and also runs when
    // files are to be filtered.
    if (!options.saveState.empty()) {
        if (settings.stages.size() > 1)
            throw Failure("--save-state", "takes the state of one instance, and there are " +
                                              std::to_string(settings.stages.size()) + " stages");
        OwnedInstance instance;
        // Index 0 is the only stage at this point. No input file need exist, so the rate is a
        // fixed 48000.
        startInstance(instance.instance, settings, 0, asUnknown(plugin.context), 48000.0);
        std::vector<unsigned char> state;
        std::string error;
        if (!instanceGetState(instance.instance, state, error))
            throw Failure(options.saveState, error);
        writeWholeFile(options.saveState, state);
    }
    // Without inputs the run is complete if a state was saved, and an error if there was nothing
    // to do at all.
    if (options.inputs.empty()) {
        if (options.saveState.empty())
            throw Failure("quillmere-render", "give the audio files to filter (or --save-state alone); see --help");
        return 0;
    }

    std::vector<FileJob> jobs;
    if (!options.output.empty()) {
        // One output name can't serve several inputs. The list isn't empty here, so inputs[0]
        // below exists.
        if (options.inputs.size() > 1)
            throw Failure("-o " + options.output, "takes one input; use --out-dir DIR for " +
                                                      std::to_string(options.inputs.size()) + " files");
        jobs.push_back({options.inputs[0], options.output});
    } else if (!options.outDir.empty()) {
        std::error_code error;
        if (!fs::is_directory(options.outDir, error))
            throw Failure(options.outDir, "no such directory");
        // The input's directory is dropped and its name kept: takes/hum.flac with --out-dir clean
        // gives clean/hum.flac.
        for (const std::string& input : options.inputs)
            jobs.push_back({input, (fs::path(options.outDir) / fs::path(input).filename()).string()});
    } else {
        throw Failure("quillmere-render", "give -o OUT or --out-dir DIR for the filtered files");
    }

    BatchOptions batch;
    batch.jobs = options.jobs > 0 ? options.jobs : coreCount();
    batch.quiet = options.quiet;
    batch.sampleFormat = sampleFormatNamed(options.sampleFormat);
    const int failed = renderBatch(settings, jobs, batch);
    // The total is told only for several files; for a single one the count would add nothing.
    if (failed > 0 && jobs.size() > 1)
        std::fprintf(stderr, "quillmere-render: %d of %zu files failed\n", failed, jobs.size());
    // A failed file gives 1, as against the 2 that main returns when a Failure ends the run.
    return failed > 0 ? 1 : 0;
}

// ---------------------------------------------------------------------------
// The response

// The --set options as curves: options follow one another into one curve until
// one names a parameter the curve already has, which starts the next curve from
// the values of the one before.
std::vector<std::vector<Assignment>> curveValues(OpenPlugin& plugin, const std::vector<std::string>& set)
{
    // Cutoff=1000, Q=0.5, Q=2, Q=10 as four options give three curves: Q=0.5 joins Cutoff=1000,
    // then Q=2 and Q=10 each find Q present and close the curve before them. All three keep
    // Cutoff=1000.
    std::vector<std::vector<Assignment>> curves;
    std::vector<Assignment> current;
    for (const std::string& text : set) {
        const std::vector<Assignment> values = parseAssignments(controllerOf(plugin), plugin.parameters, "--set", text);
        // Asked before the overlay, while current still holds the finished curve's values;
        // afterwards the old value would be gone.
        if (std::any_of(values.begin(), values.end(), [&](const Assignment& a) { return names(current, a.id); }))
            curves.push_back(current);
        current = overlaid(current, values);
    }
    // The last curve has no successor to close it, so it is added here. Without any --set this
    // gives one empty curve, which draws the defaults or the loaded state.
    curves.push_back(current);
    return curves;
}

// Takes the command by reference to non-const because it fills in the sample rate and the title
// before passing the options on.
int drawResponse(ResponseCommand& command)
{
    OpenPlugin plugin(command.plugin.plugin);
    const PluginSettings base = baseSettings(plugin, command.plugin);
    const std::vector<std::vector<Assignment>> stages = stagesOf(plugin, command.plugin.stage);
    std::string chain;
    for (const std::vector<Assignment>& stage : stages)
        chain += (chain.empty() ? "" : " + ") + describe(stage, plugin.parameters);

    std::vector<ResponseCurve> curves;
    for (const std::vector<Assignment>& values : curveValues(plugin, command.plugin.set)) {
        // Each curve starts from a copy of the base settings, so all share the state and block
        // size and differ only in their stages.
        ResponseCurve curve{"", base};
        curve.settings.stages.clear();
        for (const std::vector<Assignment>& own : stages)
            curve.settings.stages.push_back(overlaid(values, own));
        const std::string own = describe(values, plugin.parameters);
        // Without --stage the label is the curve's own values. With it, the chain comes first and
        // the --set values follow in brackets, or the chain stands alone if there are none.
        curve.label = command.plugin.stage.empty() ? own : own.empty() ? chain : chain + " (" + own + ")";
        // Reached when no value was given at all, so the label names what the plug-in started
        // from.
        if (curve.label.empty())
            curve.label = base.hasState ? "the loaded state" : "the defaults";
        curves.push_back(std::move(curve));
    }

    ResponseOptions& options = command.response;
    options.sampleRate = command.rate;
    // The exact comparison is sound because 0.0 is only ever the untouched initial value. The
    // first spectrum file is opened just for its rate and closed again at the end of the
    // statement.
    if (options.sampleRate == 0.0)
        options.sampleRate = options.spectra.empty() ? 48000.0 : AudioInput(options.spectra[0]).info().samplerate;
    char title[256];
    // snprintf cuts a long class name to fit the buffer. %g keeps six significant digits: 44100
    // prints as 44100, but 1536000 as 1.536e+06.
    std::snprintf(title, sizeof title, "%s at %g Hz", plugin.className().c_str(), options.sampleRate);
    options.title = title;
    writeResponse(curves, options);
    return 0;
}

constexpr const char* examples = R"(
Examples:
  quillmere-render hum.wav -o clean.wav --set Cutoff=50 --set Q=10
  quillmere-render *.flac --out-dir clean --set Q=10 --stage Cutoff=50 --stage Cutoff=100 --stage Cutoff=150
  quillmere-render voice.wav -o sweep.wav --set Q=4 --automate "Cutoff=0:200,5:2000"
  quillmere-render --set Cutoff=60,Q=8 --save-state hum60.state
  quillmere-render response --set Cutoff=1000 --set Q=0.5 --set Q=2 --set Q=10 -o notch.csv --plot notch.png
  quillmere-render test-recording -o hum.wav --hum 50

Exit status: 0 when everything was done; 1 when a file failed (the others still run);
2 when nothing was done for the command line, the plug-in or a state file.)";

}  // namespace

// Parsing only fills the option structs; the work starts afterwards, once the whole command line
// has been accepted. The structs are locals of main, so the references the parser holds stay valid
// throughout.
int main(int argc, char** argv)
{
    guardOutputsAgainstSignals();
    // Only for the help text: OpenPlugin searches again when it needs the bundle.
    const std::string found = defaultBundle();

    CLI::App app{"Filters audio files through the quillmere notch filter, one instance per channel, loading the "
                 "plug-in as a host does; `response` draws what it does."};
    app.footer(examples);
    // At most one subcommand; with none, the command line means filtering files.
    app.require_subcommand(0, 1);

    FilterOptions filter;
    app.add_option("IN", filter.inputs, "audio files to filter (WAV, AIFF, FLAC, Ogg/Vorbis, ...)")->type_name("");
    auto* output = app.add_option("-o,--output", filter.output, "the filtered file, for one input: -o clean.wav")
                       ->type_name("OUT");
    // Giving both -o and --out-dir is refused while parsing. Giving neither passes here, since
    // --save-state alone needs no output, and filterFiles checks it once there are inputs.
    app.add_option("--out-dir", filter.outDir, "a directory for the filtered files, named as their inputs: --out-dir clean")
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
    app.add_option("--sample-format", filter.sampleFormat,
                   "the outputs' samples instead of the input's: pcm16, pcm24, pcm32, float or double")
        ->type_name("FORMAT")
        ->check(CLI::IsMember({"pcm16", "pcm24", "pcm32", "float", "double"}));
    // Only positive numbers pass, which leaves 0 free to mean that the option wasn't given.
    app.add_option("-j,--jobs", filter.jobs, "files at once, each with its own instances (default: every core): -j 4")
        ->type_name("N")
        ->check(CLI::PositiveNumber);
    app.add_flag("-q,--quiet", filter.quiet, "no progress bar and no closing lines; failures are still told");

    ResponseCommand response;
    CLI::App* responseApp = app.add_subcommand(
        "response", "Measures the plug-in's magnitude and phase from its impulse response, for each curve of "
                    "settings, and writes them as CSV (and a plot)");
    responseApp->footer(R"(
Consecutive --set options make one curve until one names a parameter the curve has
already; that starts the next curve, from the values of the one before:
  quillmere-render response --set Cutoff=1000 --set Q=0.5 --set Q=2 --set Q=10 -o notch.csv --plot notch.png
With --stage, each curve is the chain of stages:
  quillmere-render response --set Q=10 --stage Cutoff=50 --stage Cutoff=100 --stage Cutoff=150 \
      --spectrum hum.wav --spectrum clean.wav -o hum.csv --plot hum.png)");
    addPluginOptions(*responseApp, response.plugin, found);
    responseApp->add_option("--rate", response.rate, "sample rate in Hz (default: that of the first --spectrum file, else 48000): --rate 44100")
        ->type_name("HZ")
        ->check(CLI::Range(1000.0, 1536000.0));
    // Required only when the response subcommand is used; a filtering run isn't asked for it.
    responseApp->add_option("-o,--output", response.response.csv, "the table: -o response.csv")->type_name("CSV")->required();
    responseApp->add_option("--plot", response.response.plot, "draws the table with matplotlib (PNG, SVG or PDF by the name): --plot response.png")
        ->type_name("FILE");
    responseApp->add_option("--spectrum", response.response.spectra,
                            "also the level of a file's content per frequency, beside the curves: --spectrum hum.wav")
        ->type_name("FILE")
        ->allow_extra_args(false);

    RecordingOptions recording;
    CLI::App* recordingApp = app.add_subcommand(
        "test-recording", "Writes a test recording for hum removal: a 440 Hz tone and a little noise, with mains "
                          "hum and its harmonics");
    recordingApp->add_option("-o,--output", recording.output, "the recording (.wav, .aiff, .flac or .ogg): -o hum.wav")
        ->type_name("FILE")
        ->required();
    recordingApp->add_option("--hum", recording.hum, "the hum's frequency in Hz (default 50): --hum 60")->check(CLI::Range(1.0, 1000.0));
    recordingApp->add_option("--harmonics", recording.harmonics, "harmonics above it (default 3): --harmonics 5")->check(CLI::Range(0, 50));
    recordingApp->add_option("--seconds", recording.seconds, "length (default 10): --seconds 4")->check(CLI::Range(0.1, 3600.0));
    recordingApp->add_option("--rate", recording.sampleRate, "sample rate in Hz (default 48000): --rate 44100")->check(CLI::Range(1000, 768000));

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        // The parser also throws for --help, with exit code 0, and app.exit then prints the help.
        // Real errors are printed here in the program's own form and return 2 in place of the
        // library's codes.
        if (error.get_exit_code() == 0)
            return app.exit(error);
        std::fprintf(stderr, "quillmere-render: %s\n", error.what());
        return 2;
    }
    try {
        // A subcommand converts to true when it was given on the command line; if neither was,
        // control falls through to filtering.
        if (*responseApp)
            return drawResponse(response);
        if (*recordingApp) {
            writeTestRecording(recording);
            return 0;
        }
        return filterFiles(filter);
    } catch (const Failure& failure) {
        // Failures that stop a whole command arrive here, whichever of the three ran, and return
        // 2.
        std::fprintf(stderr, "quillmere-render: %s\n", failure.what());
        return 2;
    }
}
