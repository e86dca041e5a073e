/*
 * Carries out a filtering run from options already parsed: it opens the plug-in, turns the option
 * texts into settings, saves a state if asked, and hands pairs of input and output to renderBatch.
 * The settings come first because both the saved state and the render start from them. Conflicts
 * between options are thrown as Failure and end the run, while files that fail inside the batch
 * are only counted and show in the return value.
 */
#include "filter_command.h"

#include <sched.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "audio_file.h"
#include "failure.h"
#include "file_identity.h"
#include "open_plugin.h"
#include "output_file.h"
#include "render_files.h"

namespace fs = std::filesystem;

namespace {

// Counts the cores this process may run on, which an affinity mask can make fewer than the machine
// has: pinned to 4 of 16, it gives 4. The count of online cores serves only when the mask can't be
// read.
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
            // set grows inside the inner loop, so a value is checked against those of the same
            // option as well as those of earlier ones.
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
    PluginSettings settings = baseSettings(plugin, options.plugin);
    const std::vector<Assignment> set = setValues(plugin, options.plugin.set);
    settings.stages.clear();
    for (const std::vector<Assignment>& own : stagesOf(plugin, options.plugin.stage))
        settings.stages.push_back(overlaid(set, own));
    // Automation needs the finished stages: a parameter with a fixed value in even one of them
    // can't be automated too.
    settings.automation = automationOf(plugin, options.automate, settings.stages);
    return settings;
}

// The state of one instance started on the settings, written to path, which
// must replace none of the audio files the run reads or writes (the state it
// loads it may: that is read first).
void saveState(const PluginSettings& settings, const std::string& path, const std::vector<FileJob>& jobs)
{
    std::vector<std::string> inputs;
    for (const FileJob& job : jobs)
        inputs.push_back(job.input);
    // The path checks come before the instance is started, so a refused path costs no plug-in work
    // and nothing is written.
    if (replacesAny(path, inputs))
        throw Failure(path, replacesInput);
    for (const FileJob& job : jobs) {
        if (canonicalPath(job.output) == canonicalPath(path))
            throw Failure(path, "is also the output of " + job.input);
    }
    if (settings.stages.size() > 1)
        throw Failure("--save-state", "takes the state of one instance, and there are " +
                                          std::to_string(settings.stages.size()) + " stages");
    // Exactly one stage is left here, hence index 0. The rate is fixed, since a state can be saved
    // without an input file to take one from.
    const std::unique_ptr<EffectInstance> instance = startInstance(settings, 0, 48000.0);
    std::vector<unsigned char> state;
    std::string error;
    if (!instance->saveState(state, error))
        throw Failure(path, error);
    writeWholeFile(path, state);
}

// Each input with its output: -o for one input, or the same name in --out-dir.
std::vector<FileJob> jobsOf(const FilterOptions& options)
{
    std::vector<FileJob> jobs;
    if (!options.output.empty()) {
        if (options.inputs.size() > 1)
            throw Failure("-o " + options.output, "takes one input; use --out-dir DIR for " +
                                                      std::to_string(options.inputs.size()) + " files");
        jobs.push_back({options.inputs[0], options.output});
    } else if (!options.outDir.empty()) {
        std::error_code error;
        // With the error_code overload a path that can't be examined counts as no directory,
        // instead of throwing a filesystem_error.
        if (!fs::is_directory(options.outDir, error))
            throw Failure(options.outDir, "no such directory");
        // Only the last part of the input's path is kept: in/hum.wav with --out-dir clean becomes
        // clean/hum.wav.
        for (const std::string& input : options.inputs)
            jobs.push_back({input, (fs::path(options.outDir) / fs::path(input).filename()).string()});
    } else {
        throw Failure("quillmere-render", "give -o OUT or --out-dir DIR for the filtered files");
    }
    return jobs;
}

}  // namespace

int filterFiles(const FilterOptions& options)
{
    OpenPlugin plugin(options.plugin.plugin);
    const PluginSettings settings = settingsOf(plugin, options);
    if (options.inputs.empty() && options.saveState.empty())
        throw Failure("quillmere-render", "give the audio files to filter (or --save-state alone); see --help");
    // jobsOf reads inputs[0] and insists on -o or --out-dir, so it is called only when there are
    // inputs.
    const std::vector<FileJob> jobs = options.inputs.empty() ? std::vector<FileJob>{} : jobsOf(options);
    // The state is written before rendering starts, so a failure here ends the run with no audio
    // rendered.
    if (!options.saveState.empty())
        saveState(settings, options.saveState, jobs);
    if (jobs.empty())
        return 0;

    BatchOptions batch;
    batch.jobs = options.jobs > 0 ? options.jobs : coreCount();
    batch.quiet = options.quiet;
    batch.sampleFormat = sampleFormatNamed(options.sampleFormat);
    // The loaded state file is read by the run too, though no job names it.
    if (!options.plugin.loadState.empty())
        batch.alsoRead.push_back(options.plugin.loadState);
    const int failed = renderBatch(settings, jobs, batch);
    if (failed > 0 && jobs.size() > 1)
        std::fprintf(stderr, "quillmere-render: %d of %zu files failed\n", failed, jobs.size());
    return failed > 0 ? 1 : 0;
}
