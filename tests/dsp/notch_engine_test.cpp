// The notch engine as the processor drives it: activation, parameters, blocks.
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <numbers>
#include <span>
#include <vector>

#include "dsp/notch_dispatch.h"
#include "dsp/notch_engine.h"
#include "dsp/svf_run.h"
#include "float_bits.h"
#include "support/fingerprint.h"

namespace {

constexpr float nan = std::numeric_limits<float>::quiet_NaN();

// An activation at sampleRate, as the processor's setActive does it.
void activate(NotchEngine& engine, float sampleRate = 48000.0f)
{
    engineSetSampleRate(engine, opaque(sampleRate));
    engineReset(engine);
}

// Initialised with the given targets (the defaults unless told) and activated.
NotchEngine activeEngine(float cutoff = 1000.0f, float q = 0.5f)
{
    NotchEngine engine;
    std::memset(&engine, 0xa5, sizeof engine);  // what initialisation does not set stays garbage
    engineInit(engine);
    engineSetParameter(engine, 0, cutoff);
    engineSetParameter(engine, 1, q);
    activate(engine);
    return engine;
}

bool sameRecords(const NotchEngine& a, const NotchEngine& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

std::vector<float> process(NotchEngine& engine, const std::vector<float>& input)
{
    std::vector<float> output(input.size());
    engineProcess(engine, input.data(), output.data(), static_cast<int32_t>(input.size()));
    return output;
}

// Noise in [-1, 1) from integers alone, the same in every build.
std::vector<float> noise(size_t count, uint32_t seed = 1)
{
    std::vector<float> samples(count);
    for (float& sample : samples) {
        seed = seed * 1664525u + 1013904223u;
        sample = static_cast<float>(static_cast<int32_t>(seed) >> 8) * 0x1p-23f;
    }
    return samples;
}

std::vector<float> sine(float frequency, size_t count)
{
    std::vector<float> samples(count);
    for (size_t i = 0; i < count; ++i)
        samples[i] = static_cast<float>(std::sin(2.0 * std::numbers::pi * frequency * static_cast<double>(i) / 48000.0));
    return samples;
}

float peak(const std::vector<float>& samples, size_t from)
{
    float largest = 0;
    for (size_t i = from; i < samples.size(); ++i)
        largest = std::fmax(largest, std::fabs(samples[i]));
    return largest;
}

TEST(DspNotchEngine, ImpulseResponseRightAfterActivation)
{
    NotchEngine engine = activeEngine();
    const std::vector<float> out = process(engine, {1.0f, 0.0f, 0.0f, 0.0f});
    EXPECT_TRUE(hasBits(0x3f628703, out[0]));  // 0.88487262
    EXPECT_TRUE(hasBits(0xbe4edcd2, out[1]));  // -0.20201424
    EXPECT_TRUE(hasBits(0xbe1a58a1, out[2]));  // -0.15072872
    EXPECT_TRUE(hasBits(0xbddf3347, out[3]));  // -0.10898452
}

TEST(DspNotchEngine, PassesDirectCurrent)
{
    NotchEngine engine = activeEngine();
    const std::vector<float> out = process(engine, std::vector<float>(6000, 1.0f));
    EXPECT_TRUE(hasBits(0x3f628703, out[0]));  // 0.88487262
    for (size_t i = 1999; i < out.size(); ++i)
        ASSERT_LT(std::fabs(out[i] - 1.0f), 5e-7f) << "sample " << i;
}

TEST(DspNotchEngine, CentreLiesJustBelowTheCutoff)
{
    // Q 10 at 1000 Hz: the approximate prewarping puts the centre near 996.8 Hz.
    struct {
        float frequency;
        float lowest, highest;  // of the settled output's peak, for a unit sine
    } const cases[] = {
        {996.8f, 0.0f, 0.001f},
        {1000.0f, 0.06f, 0.07f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frequency);
        NotchEngine engine = activeEngine(1000.0f, 10.0f);
        const float level = peak(process(engine, sine(c.frequency, 48000)), 24000);
        EXPECT_GE(level, c.lowest);
        EXPECT_LE(level, c.highest);
    }
}

TEST(DspNotchEngine, TakesOnlyIndicesZeroAndOneAsTheyAre)
{
    struct {
        int64_t index;
        float value;
        float cutoff, q;  // afterwards
    } const cases[] = {
        {0, 50000.0f, 50000.0f, 0.5f},  // no range check
        {1, -3.0f, 1000.0f, -3.0f},
        {2, 123.0f, 1000.0f, 0.5f},     // every other index is ignored
        {-1, 123.0f, 1000.0f, 0.5f},
        {int64_t{1} << 32, 123.0f, 1000.0f, 0.5f},  // not truncated to 0
        {(int64_t{1} << 32) + 1, 123.0f, 1000.0f, 0.5f},
        {std::numeric_limits<int64_t>::min(), 123.0f, 1000.0f, 0.5f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        NotchEngine engine = activeEngine();
        NotchEngine expected = engine;
        expected.filterCoeffs.cutoff = c.cutoff;
        expected.filterCoeffs.q = c.q;
        engineSetParameter(engine, c.index, c.value);
        EXPECT_TRUE(sameRecords(expected, engine));
    }
}

TEST(DspNotchEngine, ACountOfZeroChangesNothing)
{
    NotchEngine engine = activeEngine();
    engineSetParameter(engine, 0, 5000.0f);  // a move waiting to start
    const NotchEngine before = engine;
    engineProcess(engine, nullptr, nullptr, 0);
    EXPECT_TRUE(sameRecords(before, engine));
}

TEST(DspNotchEngine, TheSameCutoffAgainCostsNothing)
{
    NotchEngine engine = activeEngine();
    // One unit in the last place off: any recomputation would put it back.
    engine.filterCoeffs.highpassScale = std::nextafter(engine.filterCoeffs.highpassScale, 2.0f);
    const SvfCoeffs before = engine.filterCoeffs;
    engineSetParameter(engine, 0, 1000.0f);
    process(engine, noise(64));
    EXPECT_EQ(std::memcmp(&before, &engine.filterCoeffs, sizeof before), 0);
}

// Parameter changes between blocks, as automation brings them.
struct Step {
    int32_t samples;  // then a block of this many samples
    float cutoff;
    float q;
};

constexpr Step sweepScript[] = {
    {512, 1000.0f, 0.5f},    // at rest
    {700, 5000.0f, 0.5f},    // a cutoff sweep, interrupted
    {1000, 5000.0f, 7.0f},   // Q joins while the cutoff still moves
    {3000, 20.0f, 7.0f},     // down to the bottom of the range, and to rest
    {2500, 20.0f, 0.5f},     // Q alone
    {1, 20000.0f, 0.5f},     // a one-sample block
    {4000, 20000.0f, 0.5f},
    {2500, 632.4555f, 10.0f},
};

// Targets that no intake passes on, which the engine takes as they come: zeros
// of both signs (which compare equal), negative values, infinities (which turn
// the filter to NaN until the next activation).
constexpr Step edgeScript[] = {
    {30000, -0.0f, -0.0f},  // both settle on negative zero
    {3000, 0.0f, 0.5f},     // the cutoff sits on -0 against +0 and does not move; Q does
    {3000, 20.0f, 0.0f},    // Q settles on +0 while the cutoff moves
    {3000, -200.0f, -2.0f},
    {300, 1000.0f, std::numeric_limits<float>::infinity()},
    {300, -std::numeric_limits<float>::infinity(), 0.5f},
};

using Script = std::span<const Step>;

size_t scriptLength(Script script)
{
    size_t total = 0;
    for (const Step& step : script)
        total += static_cast<size_t>(step.samples);
    return total;
}

// How a block goes through the engine: engineProcess, or one of its paths.
using Process = std::function<void(NotchEngine&, const float*, float*, int32_t)>;

// Runs the script over input in blocks of at most blockSize samples, in place or
// not. When records is given, it receives the engine's record after each step.
std::vector<float> runScript(NotchEngine& engine, Script script, const std::vector<float>& input, int32_t blockSize,
                             bool inPlace, const Process& process = engineProcess,
                             std::vector<NotchEngine>* records = nullptr)
{
    std::vector<float> output(input.size());
    if (inPlace)
        output = input;
    int32_t done = 0;
    for (const Step& step : script) {
        engineSetParameter(engine, 0, step.cutoff);
        engineSetParameter(engine, 1, step.q);
        for (int32_t left = step.samples; left > 0;) {
            const int32_t count = left < blockSize ? left : blockSize;
            process(engine, inPlace ? output.data() + done : input.data() + done, output.data() + done, count);
            done += count;
            left -= count;
        }
        if (records != nullptr)
            records->push_back(engine);
    }
    return output;
}

// The filter's own calling order, one update and one tick per sample.
void processReference(NotchEngine& engine, const float* input, float* output, int32_t count)
{
    notchProcessWith(NotchPath::reference, engine, input, output, count);
}

bool sameSamples(const std::vector<float>& a, const std::vector<float>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

TEST(DspNotchEngine, BlocksAndBuffersDoNotChangeTheOutput)
{
    const std::vector<float> input = noise(scriptLength(sweepScript));
    NotchEngine reference = activeEngine();
    const std::vector<float> expected = runScript(reference, sweepScript, input, 1, false, processReference);
    struct {
        int32_t blockSize;
        bool inPlace;
    } const cases[] = {{512, false}, {512, true}, {1, false}, {37, true}, {100000, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "block " << c.blockSize << (c.inPlace ? " in place" : ""));
        NotchEngine engine = activeEngine();
        EXPECT_TRUE(sameSamples(expected, runScript(engine, sweepScript, input, c.blockSize, c.inPlace)));
        EXPECT_TRUE(sameRecords(reference, engine));
    }
}

// ---------------------------------------------------------------------------
// The runs' windows: which smoothers move at the first sample of a run.

// Which smoothers move ahead of the engine's next sample, one bit each: what a
// run that starts there computes afresh, and what it keeps from before.
constexpr unsigned cutoffMoves = 1, prewarpMoves = 2, qMoves = 4;
constexpr unsigned frequencyMoves = cutoffMoves | prewarpMoves;
constexpr unsigned combinations = 8;

unsigned movesAhead(const NotchEngine& engine)
{
    const SvfMoves moves = svfMoves(engine.filterCoeffs, svfPrewarpTarget(engine.filterCoeffs));
    return (moves.cutoff ? cutoffMoves : 0) | (moves.prewarp ? prewarpMoves : 0) | (moves.q ? qMoves : 0);
}

// The smoothing steps of count samples, as one update per sample takes them.
void smooth(NotchEngine& engine, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        lv_svf_do_update_coeffs(engine.filterCoeffs, false);
}

// A script written against the smoothers as it goes, so that a step can end on
// the very sample ahead of which a given set of them moves.
struct ScriptWriter {
    NotchEngine smoothers = activeEngine();  // where the script has taken them so far
    std::vector<Step> steps;

    void add(Step step)
    {
        engineSetParameter(smoothers, 0, step.cutoff);
        engineSetParameter(smoothers, 1, step.q);
        smooth(smoothers, step.samples);
        steps.push_back(step);
    }

    // A step toward these targets that lasts until nothing moves.
    void settle(float cutoff, float q)
    {
        NotchEngine ahead = smoothers;
        engineSetParameter(ahead, 0, cutoff);
        engineSetParameter(ahead, 1, q);
        int32_t samples = 1;
        for (smooth(ahead, 1); movesAhead(ahead) != 0; smooth(ahead, 1))
            ++samples;
        add({samples, cutoff, q});
    }
};

// A move of the cutoff after which one of the two frequency smoothers moves
// alone for a while: the cutoff and the prewarp frequency follow targets a few
// units in the last place apart (the prewarp target comes out of the weighting),
// and now and then the two snap on different samples.
struct Window {
    float cutoff;     // the new cutoff target
    int32_t samples;  // how many samples after it is set the window opens
};

// The first such window from the smoothers' rest, found by trying cutoffs below
// the current one, each a little lower than the last. wanted is cutoffMoves or
// prewarpMoves: the smoother that still moves while the other has snapped.
Window findWindow(const NotchEngine& atRest, unsigned wanted)
{
    for (float cutoff = atRest.filterCoeffs.cutoff * 0x1.ffcp-1f; cutoff > 20.0f; cutoff *= 0x1.ffcp-1f) {
        NotchEngine trial = atRest;
        engineSetParameter(trial, 0, cutoff);
        for (int32_t samples = 0; (movesAhead(trial) & frequencyMoves) != 0; ++samples, smooth(trial, 1)) {
            if ((movesAhead(trial) & frequencyMoves) == wanted)
                return {cutoff, samples};
        }
    }
    ADD_FAILURE() << "no cutoff opens a window for " << wanted;
    return {20.0f, 0};
}

// Every combination of moving smoothers at the first sample of a block's first,
// second and third run, and so of runs of every path: the windows in which one
// of the two frequency smoothers moves alone (both ways round, with Q still or
// moving, Q also starting at the window), a move of all three, of the cutoff,
// of Q alone. Each window opens at a step's first sample or svfRunCapacity or
// twice as many samples into the step; a step's first sample is a block's, and
// while anything moves a run ends every svfRunCapacity samples.
std::vector<Step> windowScript()
{
    constexpr float rest = 100.0f, restQ = 0.5f, movingQ = 10.0f;  // Q takes 2199 samples to 10
    ScriptWriter script;
    script.settle(rest, restQ);
    for (unsigned alone : {prewarpMoves, cutoffMoves}) {
        const Window window = findWindow(script.smoothers, alone);
        for (int32_t into : {0, svfRunCapacity, 2 * svfRunCapacity}) {
            for (float q : {restQ, movingQ}) {
                script.add({window.samples - into, window.cutoff, q});
                script.settle(window.cutoff, q);
                script.settle(rest, restQ);
            }
        }
        script.add({window.samples, window.cutoff, restQ});
        script.settle(window.cutoff, movingQ);  // Q starts where the window opens
        script.settle(rest, restQ);
    }
    script.settle(rest, movingQ);  // Q alone
    script.settle(rest, restQ);
    return script.steps;
}

const std::vector<Step>& theWindowScript()
{
    static const std::vector<Step> script = windowScript();
    return script;
}

TEST(DspNotchEngine, TheWindowScriptStartsRunsWithEveryCombinationOfMoves)
{
    NotchEngine engine = activeEngine();
    bool reached[3][combinations] = {};  // by run of the block, by what moves
    for (const Step& step : theWindowScript()) {
        engineSetParameter(engine, 0, step.cutoff);
        engineSetParameter(engine, 1, step.q);
        int32_t done = 0;
        for (int32_t run = 0; run < 3 && run * svfRunCapacity < step.samples; ++run) {
            smooth(engine, run * svfRunCapacity - done);
            done = run * svfRunCapacity;
            reached[run][movesAhead(engine)] = true;
        }
        smooth(engine, step.samples - done);
    }
    for (int run = 0; run < 3; ++run) {
        for (unsigned moves = 1; moves < combinations; ++moves)
            EXPECT_TRUE(reached[run][moves]) << "run " << run << ", moving " << moves;
    }
}

// ---------------------------------------------------------------------------
// The paths.

// The paths this build and this processor have, as the compiler's runtime sees
// the processor rather than as the engine's own detection does.
bool processorHasPath(NotchPath path)
{
    switch (path) {
    case NotchPath::reference:
    case NotchPath::portable:
        return true;
#if defined(__x86_64__) || defined(_M_X64)
    case NotchPath::sse2:
        return true;
    case NotchPath::avx2:
        return __builtin_cpu_supports("avx2");
#endif
    default:
        return false;
    }
}

// The pipelined paths, narrowest first.
constexpr NotchPath pipelinedPaths[] = {NotchPath::portable, NotchPath::sse2, NotchPath::avx2, NotchPath::simd128};

const char* pathName(NotchPath path)
{
    switch (path) {
    case NotchPath::reference: return "reference";
    case NotchPath::portable: return "portable";
    case NotchPath::sse2: return "sse2";
    case NotchPath::avx2: return "avx2";
    case NotchPath::simd128: return "simd128";
    }
    return "?";
}

// engineProcess takes the widest path the processor has, and no path it lacks;
// and so on every later block. The reference is there on every processor, and
// never taken.
TEST(DspNotchDispatch, TakesTheWidestPathTheProcessorHas)
{
    EXPECT_TRUE(notchPathAvailable(NotchPath::reference));
    NotchPath widest = NotchPath::portable;
    for (NotchPath path : pipelinedPaths) {
        EXPECT_EQ(notchPathAvailable(path), processorHasPath(path)) << pathName(path);
        if (processorHasPath(path))
            widest = path;
    }
    for (int block = 0; block < 2; ++block)
        EXPECT_STREQ(pathName(notchDispatchedPath()), pathName(widest)) << "block " << block;
}

// Every pipelined path this processor has, over every kind of move, the windows
// in which runs start and the targets at the edges, in blocks of lengths around
// those of a run and of a group of lanes, against the reference path: the same
// output bits, NaNs and signed zeros included, and the same record after every
// step of the script.
TEST(DspNotchEngine, EveryPipelinedPathGivesTheBitsOfTheReference)
{
    const int32_t blockSizes[] = {1, 3, 8, 15, 16, 17, 31, 32, 33, 100, 512, 100000};
    const struct {
        const char* name;
        Script script;
    } scripts[] = {{"sweeps", sweepScript}, {"windows", theWindowScript()}, {"edges", edgeScript}};
    for (const auto& s : scripts) {
        SCOPED_TRACE(s.name);
        const std::vector<float> input = noise(scriptLength(s.script), 3);
        NotchEngine reference = activeEngine();
        std::vector<NotchEngine> expectedRecords;
        const std::vector<float> expected =
            runScript(reference, s.script, input, 1, false, processReference, &expectedRecords);
        for (NotchPath path : pipelinedPaths) {
            if (!processorHasPath(path))
                continue;
            const Process process = [path](NotchEngine& engine, const float* in, float* out, int32_t count) {
                notchProcessWith(path, engine, in, out, count);
            };
            for (int32_t blockSize : blockSizes) {
                SCOPED_TRACE(testing::Message() << pathName(path) << ", block " << blockSize);
                NotchEngine engine = activeEngine();
                std::vector<NotchEngine> records;
                EXPECT_TRUE(sameSamples(expected, runScript(engine, s.script, input, blockSize, false, process, &records)));
                for (size_t step = 0; step < records.size(); ++step)
                    EXPECT_TRUE(sameRecords(expectedRecords[step], records[step])) << "after step " << step;
            }
        }
    }
}

TEST(DspNotchEngine, SweepsGiveTheSameBitsInEveryBuild)
{
    // Noise through every kind of move; the fingerprint is the same on x86-64
    // (Linux and Windows) and on AArch64, through engineProcess and through the
    // reference path alike.
    const struct {
        const char* name;
        Process process;
    } ways[] = {{"engineProcess", engineProcess}, {"reference", processReference}};
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        NotchEngine engine = activeEngine();
        const std::vector<float> output =
            runScript(engine, sweepScript, noise(scriptLength(sweepScript)), 512, false, way.process);
        EXPECT_EQ(fingerprint(output), 0xab0e285fa819c87fu);
        std::vector<float> records(sizeof engine / sizeof(float));
        std::memcpy(records.data(), &engine, sizeof engine);
        EXPECT_EQ(fingerprint(records), 0x50d8c3da321033e7u);
    }
}

TEST(DspNotchEngine, AReactivationDropsTheSweepAndTheMemory)
{
    NotchEngine sweeping = activeEngine();
    engineSetParameter(sweeping, 0, 5000.0f);
    process(sweeping, noise(300));  // half way
    activate(sweeping);
    NotchEngine fresh = activeEngine(5000.0f);
    EXPECT_TRUE(sameRecords(fresh, sweeping));
    const std::vector<float> input = noise(512, 7);
    EXPECT_TRUE(sameSamples(process(fresh, input), process(sweeping, input)));
}

TEST(DspNotchEngine, ANaNTargetStaysNaNUntilTheNextActivation)
{
    for (int64_t index : {0, 1}) {
        SCOPED_TRACE(index);
        NotchEngine engine = activeEngine();
        engineSetParameter(engine, index, nan);
        EXPECT_TRUE(std::isnan(process(engine, noise(16))[15]));
        engineSetParameter(engine, 0, 1000.0f);
        engineSetParameter(engine, 1, 0.5f);
        const std::vector<float> later = process(engine, noise(20000));  // far beyond any settling
        for (float sample : later)
            ASSERT_TRUE(std::isnan(sample));
        activate(engine);
        NotchEngine fresh = activeEngine();
        const std::vector<float> input = noise(64);
        EXPECT_TRUE(sameSamples(process(fresh, input), process(engine, input)));
    }
}

}  // namespace
