// The notch engine as the processor drives it: activation, parameters, blocks.
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <vector>

#include "dsp/notch_engine.h"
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

TEST(NotchEngine, ImpulseResponseRightAfterActivation)
{
    NotchEngine engine = activeEngine();
    const std::vector<float> out = process(engine, {1.0f, 0.0f, 0.0f, 0.0f});
    EXPECT_TRUE(hasBits(0x3f628703, out[0]));  // 0.88487262
    EXPECT_TRUE(hasBits(0xbe4edcd2, out[1]));  // -0.20201424
    EXPECT_TRUE(hasBits(0xbe1a58a1, out[2]));  // -0.15072872
    EXPECT_TRUE(hasBits(0xbddf3347, out[3]));  // -0.10898452
}

TEST(NotchEngine, PassesDirectCurrent)
{
    NotchEngine engine = activeEngine();
    const std::vector<float> out = process(engine, std::vector<float>(6000, 1.0f));
    EXPECT_TRUE(hasBits(0x3f628703, out[0]));  // 0.88487262
    for (size_t i = 1999; i < out.size(); ++i)
        ASSERT_LT(std::fabs(out[i] - 1.0f), 5e-7f) << "sample " << i;
}

TEST(NotchEngine, CentreLiesJustBelowTheCutoff)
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

TEST(NotchEngine, TakesOnlyIndicesZeroAndOneAsTheyAre)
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

TEST(NotchEngine, ACountOfZeroChangesNothing)
{
    NotchEngine engine = activeEngine();
    engineSetParameter(engine, 0, 5000.0f);  // a move waiting to start
    const NotchEngine before = engine;
    engineProcess(engine, nullptr, nullptr, 0);
    EXPECT_TRUE(sameRecords(before, engine));
}

TEST(NotchEngine, TheSameCutoffAgainCostsNothing)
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

// Runs the script over input in blocks of at most blockSize samples, in place or not.
std::vector<float> runScript(NotchEngine& engine, const std::vector<float>& input, int32_t blockSize, bool inPlace)
{
    std::vector<float> output(input.size());
    if (inPlace)
        output = input;
    int32_t done = 0;
    for (const Step& step : sweepScript) {
        engineSetParameter(engine, 0, step.cutoff);
        engineSetParameter(engine, 1, step.q);
        for (int32_t left = step.samples; left > 0;) {
            const int32_t count = left < blockSize ? left : blockSize;
            engineProcess(engine, inPlace ? output.data() + done : input.data() + done, output.data() + done, count);
            done += count;
            left -= count;
        }
    }
    return output;
}

size_t scriptLength()
{
    size_t total = 0;
    for (const Step& step : sweepScript)
        total += static_cast<size_t>(step.samples);
    return total;
}

// The filter's own calling order, one update and one tick per sample.
std::vector<float> runScriptSampleBySample(NotchEngine& engine, const std::vector<float>& input)
{
    std::vector<float> output;
    size_t i = 0;
    for (const Step& step : sweepScript) {
        engine.filterCoeffs.cutoff = step.cutoff;
        engine.filterCoeffs.q = step.q;
        for (int32_t n = 0; n < step.samples; ++n, ++i) {
            lv_svf_do_update_coeffs(engine.filterCoeffs, false);
            const SvfOutputs out = svfTick(engine.filterCoeffs, engine.filterState, input[i]);
            output.push_back(out.highpass + out.lowpass);
        }
    }
    return output;
}

bool sameSamples(const std::vector<float>& a, const std::vector<float>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

TEST(NotchEngine, BlocksAndBuffersDoNotChangeTheOutput)
{
    const std::vector<float> input = noise(scriptLength());
    NotchEngine reference = activeEngine();
    const std::vector<float> expected = runScriptSampleBySample(reference, input);
    struct {
        int32_t blockSize;
        bool inPlace;
    } const cases[] = {{512, false}, {512, true}, {1, false}, {37, true}, {100000, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "block " << c.blockSize << (c.inPlace ? " in place" : ""));
        NotchEngine engine = activeEngine();
        EXPECT_TRUE(sameSamples(expected, runScript(engine, input, c.blockSize, c.inPlace)));
        EXPECT_TRUE(sameRecords(reference, engine));
    }
}

TEST(NotchEngine, SweepsGiveTheSameBitsInEveryBuild)
{
    // Noise through every kind of move; the fingerprint is the same on x86-64
    // (Linux and Windows) and on AArch64.
    NotchEngine engine = activeEngine();
    const std::vector<float> output = runScript(engine, noise(scriptLength()), 512, false);
    EXPECT_EQ(fingerprint(output), 0xab0e285fa819c87fu);
    std::vector<float> records(sizeof engine / sizeof(float));
    std::memcpy(records.data(), &engine, sizeof engine);
    EXPECT_EQ(fingerprint(records), 0x50d8c3da321033e7u);
}

TEST(NotchEngine, AReactivationDropsTheSweepAndTheMemory)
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

TEST(NotchEngine, ANaNTargetStaysNaNUntilTheNextActivation)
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
