// quillmere-render's file path against the engine it drives: a mono 48 kHz float
// WAV of a minute, in the page cache, read, filtered through the built bundle as
// the tool drives it and written whole (renamed into place), against the engine
// alone over the same samples in memory; and eight such files on one core and
// on eight; and eight files replacing the outputs of the run before, as one
// batch on eight threads and as eight processes of the tool at once. And the
// notches: one placed at a rate, and three for each of eight files, placed once
// for the batch against once for each file. And eight files through the tool
// with -j 8 against eight sox processes at once.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "batch/batch.h"
#include "bench_support.h"
#include "dsp/notch_engine.h"
#include "measure/settings_at_rate.h"
#include "plugin/open_plugin.h"
#include "tool_run.h"

namespace fs = std::filesystem;

namespace {

constexpr int sampleRate = 48000;
constexpr size_t fileFrames = 60 * sampleRate;

std::vector<float> minuteOfNoise()
{
    std::vector<float> samples(fileFrames);
    NoiseBlock block;
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = block.input[i % noiseBlockSize];
    return samples;
}

// Noise within a quarter of full scale, none of it repeated: sox's run over a
// few kilobytes of noise repeated over and over takes half the time it takes
// over noise that does not repeat.
std::vector<float> freshNoise(size_t count, uint32_t seed)
{
    std::vector<float> samples(count);
    for (float& sample : samples) {
        seed = seed * 1664525u + 1013904223u;
        sample = static_cast<float>(static_cast<int32_t>(seed) >> 8) * 0x1p-25f;
    }
    return samples;
}

// The files, in a directory of their own under TMPDIR (or /dev/shm, where the
// page cache is all there is), and the plug-in opened once.
struct Bench {
    Bench()
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string name = (fs::path(tmp != nullptr ? tmp : "/dev/shm") / "quillmere-render-bench.XXXXXX").string();
        if (mkdtemp(name.data()) == nullptr)
            std::abort();
        dir = name;
        samples = minuteOfNoise();
        for (int i = 0; i < 8; ++i)
            writeAudio(input(i), SF_FORMAT_WAV | SF_FORMAT_FLOAT, sampleRate, 1, samples, false);
        writeAudio(withPeaks(), SF_FORMAT_WAV | SF_FORMAT_FLOAT, sampleRate, 1, samples, true);
        for (const char* set : {"takes", "minutes"})
            fs::create_directory(dir + "/" + set);
        for (int i = 0; i < 8; ++i) {
            const std::string file = "/in" + std::to_string(i) + ".wav";
            writeAudio(dir + "/takes" + file, SF_FORMAT_WAV | SF_FORMAT_PCM_16, sampleRate, 2,
                       freshNoise(10 * sampleRate * 2, 7 + i), false);
            writeAudio(dir + "/minutes" + file, SF_FORMAT_WAV | SF_FORMAT_FLOAT, sampleRate, 1,
                       freshNoise(fileFrames, 17 + i), false);
        }
        settings = baseSettings(plugin, "", 512);
        notched = settings;
        notched.stages.clear();
        for (const char* stage : {"notch=50,Q=10", "notch=100,Q=10", "notch=150,Q=10"})
            notched.stages.push_back(plugin.values({"--stage", stage}));
    }
    ~Bench() { fs::remove_all(dir); }
    std::string input(int i) const { return dir + "/in" + std::to_string(i) + ".wav"; }
    std::string output(int i) const { return dir + "/out" + std::to_string(i) + ".wav"; }
    std::string withPeaks() const { return dir + "/peaks.wav"; }

    std::string dir;
    std::vector<float> samples;
    OpenPlugin plugin{QM_BUNDLE, "vst3"};
    PluginSettings settings;
    PluginSettings notched;  // a stage for each of 50, 100 and 150 Hz at Q 10
};

Bench& bench()
{
    static Bench shared;
    return shared;
}

// The engine at rest over the minute in blocks of 512, denormals flushed.
void engineOverFile(benchmark::State& state)
{
    const std::vector<float>& input = bench().samples;
    std::vector<float> output(input.size());
    FlushDenormals flush;
    for (auto _ : state) {
        NotchEngine engine;
        engineInit(engine);
        engineSetSampleRate(engine, static_cast<float>(sampleRate));
        engineReset(engine);
        for (size_t start = 0; start < input.size(); start += 512)
            engineProcess(engine, input.data() + start, output.data() + start, 512);
        benchmark::DoNotOptimize(output.data());
        benchmark::ClobberMemory();
    }
    reportPerSample(state, static_cast<int64_t>(input.size()));
}

// The whole file job: open, read, filter through the bundle, write, rename.
// The output of the run before is removed outside the timing: a render writes a
// new file and need not pay for freeing an old one. Argument 1: the input has a
// PEAK chunk, so the output gets one, which libsndfile makes by looking at
// every sample written.
void renderFileMono(benchmark::State& state)
{
    Bench& b = bench();
    const std::string input = state.range(0) != 0 ? b.withPeaks() : b.input(0);
    SettingsByRate settings(b.settings);
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove(b.output(0));
        state.ResumeTiming();
        renderFile(settings, {input, b.output(0)}, {});
    }
    reportPerSample(state, static_cast<int64_t>(fileFrames));
}

// Eight files as one batch, on as many threads as the argument says; the
// outputs of the run before are removed outside the timing, as above.
void renderEightFiles(benchmark::State& state)
{
    Bench& b = bench();
    std::vector<FileJob> jobs;
    for (int i = 0; i < 8; ++i)
        jobs.push_back({b.input(i), b.output(i)});
    BatchOptions options;
    options.jobs = static_cast<int>(state.range(0));
    options.quiet = true;
    for (auto _ : state) {
        state.PauseTiming();
        for (const FileJob& job : jobs)
            fs::remove(job.output);
        state.ResumeTiming();
        if (renderBatch(b.settings, jobs, options).failed != 0)
            state.SkipWithError("a file failed");
    }
    reportPerSample(state, static_cast<int64_t>(8 * fileFrames));
}

// Eight files whose outputs are there from the run before, so that each rename
// replaces a file and frees its blocks: argument 0 runs them as one batch on
// eight threads (-j 8), 1 as eight processes of the tool at once, each with a
// directory of its own for what it prints.
void replaceEightFiles(benchmark::State& state)
{
    Bench& b = bench();
    std::vector<FileJob> jobs;
    for (int i = 0; i < 8; ++i)
        jobs.push_back({b.input(i), b.output(i)});
    BatchOptions options;
    options.jobs = 8;
    options.quiet = true;
    for (int i = 0; i < 8; ++i)
        fs::create_directories(b.dir + "/run" + std::to_string(i));
    for (auto _ : state) {
        if (state.range(0) == 0) {
            if (renderBatch(b.settings, jobs, options).failed != 0)
                state.SkipWithError("a file failed");
            continue;
        }
        std::vector<std::thread> processes;
        std::atomic<int> failed{0};
        for (int i = 0; i < 8; ++i)
            processes.emplace_back([&, i] {
                const ToolRun r = runTool({b.input(i), "-o", b.output(i), "--quiet"}, b.dir + "/run" + std::to_string(i));
                failed += r.status != 0;
            });
        for (std::thread& process : processes)
            process.join();
        if (failed != 0)
            state.SkipWithError("a process failed");
    }
    reportPerSample(state, static_cast<int64_t>(8 * fileFrames));
}

// One notch placed (Q 10), in each of the 18 cases of the placement's test:
// 50, 60, 100, 120, 150 and 1000 Hz (the first argument, an index) at 44.1,
// 48 and 96 kHz (the second): the Cutoff the model puts nearest, measured on a
// real instance.
constexpr double placedHz[] = {50.0, 60.0, 100.0, 120.0, 150.0, 1000.0};
constexpr double placedRates[] = {44100.0, 48000.0, 96000.0};

void placeOneNotch(benchmark::State& state)
{
    Bench& b = bench();
    const double hz = placedHz[state.range(0)], at = placedRates[state.range(1)];
    PluginSettings settings = b.settings;
    settings.stages = {b.plugin.values({"--stage", "notch=" + std::to_string(hz) + ",Q=10"})};
    for (auto _ : state)
        benchmark::DoNotOptimize(settingsAt(settings, at));
    state.SetLabel(std::to_string(static_cast<int>(hz)) + " Hz at " + std::to_string(static_cast<int>(at)));
}

// Eight files, each through three notches (50, 100 and 150 Hz), on as many
// threads as the second argument says: the first argument 0 places the
// notches once for all of them, as a batch does (one SettingsByRate), 1 once
// for each file (one each), which is what the batch's placements save.
void notchEightFiles(benchmark::State& state)
{
    Bench& b = bench();
    const bool shared = state.range(0) == 0;
    const auto threads = static_cast<int>(state.range(1));
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < 8; ++i)
            fs::remove(b.output(i));
        std::vector<std::unique_ptr<SettingsByRate>> placements;
        for (int i = 0; i < (shared ? 1 : 8); ++i)
            placements.push_back(std::make_unique<SettingsByRate>(b.notched));
        state.ResumeTiming();
        std::atomic<int> next{0};
        auto work = [&] {
            for (int i = next++; i < 8; i = next++)
                renderFile(*placements[shared ? 0 : static_cast<size_t>(i)], {b.input(i), b.output(i)}, {});
        };
        std::vector<std::thread> workers;
        for (int t = 0; t < threads; ++t)
            workers.emplace_back(work);
        for (std::thread& worker : workers)
            worker.join();
    }
    reportPerSample(state, static_cast<int64_t>(8 * fileFrames));
}

// Eight files at once, through a notch at 50 Hz with Q 10, as one process of
// the tool (-j 8 --notch 50) against eight of sox (xargs -P 8 sox ... bandreject
// 50 10q, its notch of that width): the first argument 0 for the tool, 1 for
// sox; the second 0 for eight takes of 10 s, stereo 16-bit at 48 kHz (which
// both dither), 1 for eight minutes of mono float, each file of noise of its
// own. Every output written anew (real time).
void eightFilesAgainstSox(benchmark::State& state)
{
    Bench& b = bench();
    const bool sox = state.range(0) == 1, takes = state.range(1) == 0;
    const std::string from = b.dir + (takes ? "/takes" : "/minutes"), to = b.dir + "/against";
    fs::create_directories(to);
    std::string inputs;
    for (int i = 0; i < 8; ++i)
        inputs += " in" + std::to_string(i) + ".wav";
    const std::string command =
        sox ? "cd '" + from + "' && printf '%s\\n'" + inputs + " | xargs -P 8 -I{} sox -V1 {} '" + to +
                  "/{}' bandreject 50 10q"
            : "cd '" + from + "' && '" QM_RENDER_TOOL "'" + inputs + " --plugin '" QM_BUNDLE "' --out-dir '" + to +
                  "' -j 8 --notch 50 --quiet";
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(to);
        fs::create_directories(to);
        state.ResumeTiming();
        if (std::system(command.c_str()) != 0)
            state.SkipWithError(("failed: " + command).c_str());
    }
    state.SetLabel(std::string(sox ? "sox" : "quillmere-render") + (takes ? ", 10 s stereo 16-bit" : ", 60 s mono float"));
}

}  // namespace

BENCHMARK(engineOverFile)->Unit(benchmark::kMillisecond);
BENCHMARK(renderFileMono)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(renderEightFiles)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(replaceEightFiles)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(placeOneNotch)->ArgsProduct({{0, 1, 2, 3, 4, 5}, {0, 1, 2}})->Unit(benchmark::kMillisecond);
BENCHMARK(notchEightFiles)->ArgsProduct({{0, 1}, {2, 8}})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(eightFilesAgainstSox)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond)->UseRealTime();
