// The smoother's coefficient at 48000 Hz, and how many steps a move takes before
// it lands exactly on its target.
#include <cmath>
#include <limits>

#include "dsp/smoothing.h"
#include "float_bits.h"

namespace {

// Builds settings for one sample rate, with the default snap threshold; only the frequency can be
// overridden.
SmoothingSettings preparedAt(float sampleRate, float frequency = smoothingDefaultFrequency)
{
    SmoothingSettings settings{};
    settings.smoothingFrequency = frequency;
    settings.snapThreshold = smoothingDefaultSnapThreshold;
    // Runs after both inputs are set, because the coefficient and the squared threshold are
    // derived from them.
    smoothingPrepare(settings, opaque(sampleRate));
    return settings;
}

using Rule = float (*)(const SmoothingSettings&, float, float);

TEST(DspSmoothingPrepare, GivesTheBackwardEulerPoleAt48000Hz)
{
    // At the default frequency the exact pole is 1 / (1 + 200/48000), about 0.99585; the expected
    // bits pin the slightly different value that the fast arithmetic gives.
    const SmoothingSettings settings = preparedAt(48000.0f);
    EXPECT_TRUE(hasBits(0x3f7eef79, settings.smoothingCoeff));        // 0.99584156
    EXPECT_TRUE(hasBits(0x358637be, settings.snapThresholdSquared));  // 0.001 squared
}

TEST(DspSmoothingPrepare, DefaultFrequencyIsFiveMillisecondsThroughTheFastReciprocal)
{
    EXPECT_TRUE(hasBits(0x41fea5d6, turnsPerRadian * fastReciprocal(opaque(0.005f))));
}

TEST(DspSmoothingPrepare, FollowsAtOnceAboveTheLargestFrequency)
{
    const float limit = floatFromBits(0x4d17c830);  // 159154944
    // The very next float, 16 Hz higher at this magnitude, so the two checks pin the cutover to a
    // single step.
    const float above = std::nextafter(limit, std::numeric_limits<float>::infinity());
    EXPECT_TRUE(hasBits(0, preparedAt(48000.0f, above).smoothingCoeff));
    EXPECT_GT(preparedAt(48000.0f, limit).smoothingCoeff, 0.0f);  // the limit itself still smooths
    // A NaN frequency must not be taken for one above the limit: the coefficient becomes NaN, not
    // 0.
    EXPECT_TRUE(std::isnan(preparedAt(48000.0f, std::nanf("")).smoothingCoeff));

    // With a coefficient of 0 nothing of the old state is kept, so one call returns the target's
    // exact bits.
    const SmoothingSettings instant = preparedAt(48000.0f, above);
    EXPECT_TRUE(hasBits(bitsOfFloat(2000.0f), smoothRelative(instant, opaque(1000.0f), 2000.0f)));
    EXPECT_TRUE(hasBits(bitsOfFloat(10.0f), smoothAbsolute(instant, opaque(0.5f), 10.0f)));
}

struct MoveCase {
    const char* name;
    Rule rule;
    float from;
    float to;
    uint32_t firstStep;
    int steps;  // until the state equals the target
};

// Each step multiplies the remaining distance by about 0.99584, and the snap ends the move. From
// 1000 to 2000 the gap of 1000 must shrink to 2: ln(500) / 0.004167 is about 1491.4, hence 1492
// steps.
TEST(DspSmoothing, LandsExactlyOnTheTargetAfterAKnownNumberOfSteps)
{
    constexpr MoveCase cases[] = {
        // Relative: the snap distance is 2 Hz toward 2000 and 1 Hz toward 1000.
        {"cutoff up", smoothRelative, 1000.0f, 2000.0f, 0x447b0a24, 1492},    // 1004.1584
        {"cutoff down", smoothRelative, 2000.0f, 1000.0f, 0x44f97aee, 1658},  // 1995.8416
        // Absolute: within 0.001 of the target either way.
        {"q up", smoothAbsolute, 0.5f, 10.0f, 0x3f0a1d00, 2199},    // 0.53950500
        {"q down", smoothAbsolute, 10.0f, 0.5f, 0x411f5e30, 2198},  // 9.9604950
    };
    const SmoothingSettings settings = preparedAt(48000.0f);
    for (const MoveCase& c : cases) {
        SCOPED_TRACE(c.name);
        float state = c.rule(settings, opaque(c.from), c.to);
        EXPECT_TRUE(hasBits(c.firstStep, state));
        // Starts at 1 because the call above already took the first step.
        int steps = 1;
        // The cap turns a state that never lands into a failed count instead of an endless loop.
        while (state != c.to && steps < 100000) {
            state = c.rule(settings, opaque(state), c.to);
            ++steps;
        }
        EXPECT_EQ(steps, c.steps);
        EXPECT_TRUE(sameBits(c.to, state));
    }
}

TEST(DspSmoothing, AStateOnItsTargetStaysThere)
{
    const SmoothingSettings settings = preparedAt(48000.0f);
    // Zero is the edge case for the relative rule, whose snap distance shrinks to nothing there.
    for (float value : {0.0f, 0.5f, 10.0f, 20.0f, 1000.0f, 20000.0f}) {
        EXPECT_TRUE(sameBits(value, smoothRelative(settings, opaque(value), value)));
        EXPECT_TRUE(sameBits(value, smoothAbsolute(settings, opaque(value), value)));
    }
}

TEST(DspSmoothing, ANaNNeverSnaps)
{
    const SmoothingSettings settings = preparedAt(48000.0f);
    const float nan = std::nanf("");
    for (Rule rule : {Rule{smoothRelative}, Rule{smoothAbsolute}}) {
        EXPECT_TRUE(std::isnan(rule(settings, opaque(1000.0f), nan)));  // NaN target
        float state = nan;
        // 5000 steps are more than twice the longest move in the table above, so a late snap would
        // show.
        for (int i = 0; i < 5000; ++i)
            state = rule(settings, opaque(state), 1000.0f);  // NaN state, finite target
        EXPECT_TRUE(std::isnan(state));
    }
}

}  // namespace
