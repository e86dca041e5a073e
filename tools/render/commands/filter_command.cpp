#include "commands/filter_command.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>

#include "audio/audio_input.h"
#include "audio/output_format.h"
#include "batch/batch.h"
#include "commands/given_stages.h"
#include "files/output_file.h"
#include "messages/failure.h"
#include "plugin/open_plugin.h"
#include "plugin/settings_text.h"

namespace fs = std::filesystem;

namespace {

int coreCount()
{
    cpu_set_t cores;
    if (sched_getaffinity(0, sizeof cores, &cores) == 0)
        return CPU_COUNT(&cores);
    return static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN));
}

// The --set options as one set of values: a parameter given by two of them is
// refused, since --stage is the way to series instances.
std::vector<Assignment> setValues(const OpenPlugin& plugin, const std::vector<SettingOption>& options)
{
    std::vector<Assignment> set;
    for (const SettingOption& option : options) {
        for (const Assignment& a : plugin.values(option)) {
            if (names(set, a.id))
                throw Failure(option.given(), a.title + " is already set; use --stage for instances in series");
            set.push_back(a);
        }
    }
    return set;
}

// The --automate options, each for a parameter that nothing else sets.
std::vector<Automation> automationOf(OpenPlugin& plugin, const std::vector<std::string>& texts,
                                     const std::vector<std::vector<Assignment>>& stages)
{
    std::vector<Automation> automation;
    for (const std::string& text : texts) {
        Automation a = parseAutomation(plugin.probe(), "--automate", text);
        for (const Automation& other : automation) {
            if (other.id == a.id)
                throw Failure("--automate " + text, a.title + " is already automated");
        }
        for (const std::vector<Assignment>& stage : stages) {
            if (names(stage, a.id))
                throw Failure("--automate " + text, a.title + " is also given a fixed value");
        }
        automation.push_back(std::move(a));
    }
    return automation;
}

PluginSettings settingsOf(OpenPlugin& plugin, const FilterOptions& options)
{
    PluginSettings settings = baseSettings(plugin, options.plugin.loadState, options.plugin.blockSize);
    const GivenStages given = givenStages(plugin, options.plugin);
    settings.stages = stagesOver(setValues(plugin, given.values), given.stages);
    settings.findHum = given.findHum;
    settings.automation = automationOf(plugin, options.automate, settings.stages);
    if (!settings.hasState)
        narrowNotches(plugin.probe(), settings.stages, settings.automation);
    return settings;
}

// The state of one instance started on the settings, written to path, which
// must replace none of the audio files the run reads or writes (the state it
// loads it may: that is read first), and, with --no-clobber, no file at all.
void saveState(const PluginSettings& settings, const std::string& path, const std::vector<FileJob>& jobs,
               bool keepExisting)
{
    refuseReplacingFilesOf(jobs, jobs.size(), path);
    if (settings.stages.size() > 1)
        throw Failure("--save-state", "takes the state of one instance, and there are " +
                                          std::to_string(settings.stages.size()) + " stages");
    const std::unique_ptr<EffectInstance> instance = startInstance(settings, 0, 48000.0);
    std::vector<unsigned char> state;
    std::string error;
    if (!instance->saveState(state, error))
        throw Failure(path, error);
    writeWholeFile(path, state, keepExisting);
}

// --out-dir names a directory, or a place for one.
void checkOutDir(const std::string& dir)
{
    std::error_code error;
    if (fs::exists(dir, error) && !fs::is_directory(dir, error))
        throw Failure(dir, "is a file, not a directory; give --out-dir a directory");
}

// The directory --out-dir names, made when missing.
void makeOutDir(const std::string& dir)
{
    std::error_code error;
    if (!fs::is_directory(dir, error) && !fs::create_directories(dir, error) && !fs::is_directory(dir))
        throw Failure(dir, "cannot make the directory: " + error.message());
}

// The extension of an output named after input: the input's, or with --type
// the container's own word, unless the input's already names that container
// (take.aif stays .aif for --type aiff).
std::string extensionFor(const fs::path& input, const FilterOptions& options)
{
    const std::string given = input.extension().string();
    if (options.type.empty())
        return given;
    const ContainerChoice wanted = containerNamed(options.type), named = containerForPath(input.string());
    if (named.major == wanted.major && named.subtype == wanted.subtype)
        return given;
    std::string word = options.type;
    std::transform(word.begin(), word.end(), word.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return "." + word;
}

// An output's name for input: its own name with --suffix before the
// extension, in --out-dir or beside the input.
std::string outputFor(const std::string& input, const FilterOptions& options)
{
    if (input == standardStream)
        throw Failure(standardInputName, "has no name to name its output by; give -o OUT (-o - for standard output)");
    const fs::path path(input);
    const fs::path name = path.stem().string() + options.suffix + extensionFor(path, options);
    return (options.outDir.empty() ? path.parent_path() / name : fs::path(options.outDir) / name).string();
}

// Each input with its output: -o for one input, or names made by --out-dir and
// --suffix.
std::vector<FileJob> jobsOf(const FilterOptions& options)
{
    std::vector<FileJob> jobs;
    if (options.measureOnly) {
        for (const std::string& input : options.inputs)
            jobs.push_back({input, ""});
    } else if (!options.output.empty()) {
        if (options.inputs.size() > 1)
            throw Failure("-o " + options.output, "takes one input; use --out-dir DIR or --suffix TEXT for " +
                                                      std::to_string(options.inputs.size()) + " files");
        jobs.push_back({options.inputs[0], options.output});
    } else if (!options.outDir.empty() || !options.suffix.empty()) {
        if (!options.outDir.empty())
            checkOutDir(options.outDir);
        for (const std::string& input : options.inputs)
            jobs.push_back({input, outputFor(input, options)});
    } else {
        throw Failure("give -o OUT, --out-dir DIR or --suffix TEXT for the filtered files (or -n for none)");
    }
    return jobs;
}

// What is refused before any work: outputs that are directories and the like.
void checkOutputs(const std::vector<FileJob>& jobs)
{
    for (const FileJob& job : jobs)
        checkDestination(job.output);
}

FileOptions fileOptionsOf(const FilterOptions& options)
{
    FileOptions file;
    if (!options.type.empty()) {
        file.type = containerNamed(options.type);
        if (file.type.major == 0)
            throw Failure("--type " + options.type, "no container has this name; give one of " + containerNames());
    }
    file.sampleFormat = sampleFormatNamed(options.sampleFormat);
    file.dither = !options.noDither;
    file.compression = options.compression;
    file.keepExisting = options.noClobber;
    file.gainDb = options.gainDb;
    file.allowShort = options.allowShort;
    return file;
}

}  // namespace

int filterFiles(const FilterOptions& options)
{
    const FileOptions file = fileOptionsOf(options);
    const std::vector<FileJob> jobs = options.inputs.empty() ? std::vector<FileJob>{} : jobsOf(options);
    checkOutputs(jobs);
    OpenPlugin plugin(options.plugin.plugin, options.plugin.format);
    const PluginSettings settings = settingsOf(plugin, options);
    if (options.inputs.empty() && options.saveState.empty())
        throw Failure("give the audio files to filter (or --save-state alone); see --help");
    if (!options.saveState.empty())
        saveState(settings, options.saveState, jobs, options.noClobber);
    if (jobs.empty())
        return 0;

    BatchOptions batch;
    batch.jobs = options.jobs > 0 ? options.jobs : coreCount();
    batch.quiet = options.quiet;
    batch.file = file;
    if (!options.plugin.loadState.empty())
        batch.alsoRead.push_back(options.plugin.loadState);
    if (!options.outDir.empty())
        makeOutDir(options.outDir);
    const BatchResult result = renderBatch(settings, jobs, batch);
    if (result.failed > 0 && jobs.size() > 1)
        std::fprintf(stderr, "quillmere-render: %d of %zu files failed\n", result.failed, jobs.size());
    if (result.unwritten == static_cast<int>(jobs.size()))
        return 2;  // no file could be filtered
    return result.failed > 0 ? 1 : 0;
}
