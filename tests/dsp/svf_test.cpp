// The state-variable filter: its prepared coefficients, its first sample, the
// memory's part in a tick, and an update that touches only what moves.
#include <cmath>
#include <cstring>

#include "dsp/svf.h"
#include "float_bits.h"

namespace {

// A bit pattern that no computation here produces, to see whether a field is written.
constexpr float untouched = floatFromBits(0x7f7abcde);

class DspSvf : public ::testing::Test {
protected:
    // Prepared and snapped as an activation leaves it.
    void activate(float sampleRate, float cutoff, float q)
    {
        svfDefaults(coeffs);
        coeffs.cutoff = cutoff;
        coeffs.q = q;
        svfPrepare(coeffs, opaque(sampleRate));
        svfSnapToInputs(coeffs);
        svfClearMemory(coeffs, state);
    }

    // Updates and ticks until nothing moves; returns the number of samples.
    int runToRest()
    {
        int samples = 0;
        while (!svfAtRest(coeffs) && samples < 100000) {
            lv_svf_do_update_coeffs(coeffs, false);
            svfTick(coeffs, state, 0.0f);
            ++samples;
        }
        return samples;
    }

    void SetUp() override { activate(48000.0f, 1000.0f, 0.5f); }

    SvfCoeffs coeffs{};
    SvfState state{};
};

TEST_F(DspSvf, PreparesAt48000HzWithTheFastApproximations)
{
    EXPECT_TRUE(hasBits(0x3889421f, coeffs.piOverRate));
    EXPECT_TRUE(hasBits(0x46bb2000, coeffs.prewarpLimit));      // 23952
    EXPECT_TRUE(hasBits(0x3d85cc88, coeffs.integratorGain));    // 0.065331519; tan(pi/48) is 0.0655435
    EXPECT_TRUE(hasBits(0x3fffff35, coeffs.damping));           // 1.9999758, not 2
    EXPECT_TRUE(hasBits(0x40042dff, coeffs.gainPlusDamping));   // 2.0653074
    EXPECT_TRUE(hasBits(0x3f61908c, coeffs.highpassScale));     // 0.88111186
    EXPECT_TRUE(hasBits(bitsOfFloat(1000.0f), state.previousCutoff));
}

TEST_F(DspSvf, FirstSampleOfAnImpulse)
{
    lv_svf_do_update_coeffs(coeffs, false);
    const SvfOutputs out = svfTick(coeffs, state, opaque(1.0f));
    EXPECT_TRUE(hasBits(0x3f61908c, out.highpass));  // 0.88111186
    EXPECT_TRUE(hasBits(0x3d6bc8a0, out.bandpass));  // 0.057564378
    EXPECT_TRUE(hasBits(0x3b767739, out.lowpass));   // 0.0037607683
    EXPECT_TRUE(sameBits(out.highpass, state.highpassMemory));
    EXPECT_TRUE(sameBits(out.bandpass, state.bandpassMemory));
    EXPECT_TRUE(sameBits(out.lowpass, state.lowpassMemory));
}

TEST_F(DspSvf, AnUpdateWithNothingMovingWritesNoField)
{
    // Fields that any recomputation would overwrite carry a marker.
    coeffs.prewarpRatio = coeffs.integratorGain = coeffs.damping = untouched;
    coeffs.gainPlusDamping = coeffs.highpassScale = untouched;
    SvfCoeffs before;
    std::memcpy(&before, &coeffs, sizeof coeffs);
    lv_svf_do_update_coeffs(coeffs, false);
    EXPECT_EQ(std::memcmp(&before, &coeffs, sizeof coeffs), 0);
}

TEST_F(DspSvf, AMoveOfQAloneLeavesThePrewarpingAlone)
{
    const SvfCoeffs before = coeffs;
    coeffs.prewarpRatio = untouched;  // would be overwritten if the tangent ran
    coeffs.q = 10.0f;
    lv_svf_do_update_coeffs(coeffs, false);
    EXPECT_TRUE(sameBits(untouched, coeffs.prewarpRatio));
    EXPECT_TRUE(sameBits(before.integratorGain, coeffs.integratorGain));
    EXPECT_TRUE(sameBits(before.cutoffSmoothed, coeffs.cutoffSmoothed));
    EXPECT_TRUE(sameBits(before.prewarpSmoothed, coeffs.prewarpSmoothed));
    EXPECT_TRUE(hasBits(0x3f0a1d00, coeffs.qSmoothed));  // the first step toward 10
    EXPECT_TRUE(sameBits(fastReciprocal(coeffs.qSmoothed), coeffs.damping));
    EXPECT_TRUE(sameBits(coeffs.damping + coeffs.integratorGain, coeffs.gainPlusDamping));
    EXPECT_TRUE(sameBits(fastReciprocal((coeffs.gainPlusDamping * coeffs.integratorGain) + 1.0f),
                         coeffs.highpassScale));
}

TEST_F(DspSvf, ACutoffMoveWithAFixedPrewarpKeepsTheRatio)
{
    // With weight 0 the prewarp target is the fixed frequency: only the cutoff moves.
    coeffs.prewarpWeight = 0.0f;
    const float ratio = coeffs.prewarpRatio;
    coeffs.cutoff = 2000.0f;
    lv_svf_do_update_coeffs(coeffs, false);
    EXPECT_TRUE(hasBits(0x447b0a24, coeffs.cutoffSmoothed));  // 1004.1584
    EXPECT_TRUE(sameBits(ratio, coeffs.prewarpRatio));
    EXPECT_TRUE(sameBits(coeffs.cutoffSmoothed * ratio, coeffs.integratorGain));
}

// The previous sample's cutoff reaches the output through the filter's memory
// alone: from the same memory and input, another previous cutoff gives another
// output, and from empty memory the same one. Each tick hands the current
// smoothed cutoff on as the next sample's previous one.
TEST_F(DspSvf, ThePreviousCutoffActsThroughTheMemory)
{
    const struct {
        const char* name;
        SvfState state;
        uint32_t highpass, bandpass, lowpass;
    } cases[] = {
        {"memory, previous cutoff 1500 Hz", {0.25f, -0.5f, 0.125f, 1500.0f}, 0x3f518c02, 0x3e4fd8ee, 0xbef2f04e},
        {"memory, previous cutoff 1000 Hz", {0.25f, -0.5f, 0.125f, 1000.0f}, 0x3f5645b9, 0x3e48b846, 0xbef5431a},
        {"no memory, previous cutoff 1500 Hz", {0.0f, 0.0f, 0.0f, 1500.0f}, 0x3f292c69, 0x3d30d678, 0x3b38d96a},
        {"no memory, previous cutoff 1000 Hz", {0.0f, 0.0f, 0.0f, 1000.0f}, 0x3f292c69, 0x3d30d678, 0x3b38d96a},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        state = c.state;
        const SvfOutputs out = svfTick(coeffs, state, opaque(0.75f));
        EXPECT_TRUE(hasBits(c.highpass, out.highpass));
        EXPECT_TRUE(hasBits(c.bandpass, out.bandpass));
        EXPECT_TRUE(hasBits(c.lowpass, out.lowpass));
        EXPECT_TRUE(hasBits(bitsOfFloat(1000.0f), state.previousCutoff));
    }
}

TEST_F(DspSvf, ClampsThePrewarpFrequencyAtLowSampleRates)
{
    // 0.499 * 32000 = 15968 Hz: the ratio is the clamp's, the gain grows with the cutoff.
    activate(32000.0f, 20000.0f, 0.5f);
    EXPECT_TRUE(hasBits(0x46798000, coeffs.prewarpLimit));  // 15968
    const float tangent = fastTan(coeffs.piOverRate * coeffs.prewarpLimit);
    EXPECT_TRUE(hasBits(0x439f2ca1, tangent));  // about 318.35
    EXPECT_TRUE(sameBits(fastReciprocal(coeffs.prewarpLimit) * tangent, coeffs.prewarpRatio));
    EXPECT_TRUE(hasBits(0x43c75d48, coeffs.integratorGain));  // about 398.7, above the tangent
}

TEST_F(DspSvf, ThePrewarpFollowsTheWeightedCutoffNotTheCutoff)
{
    coeffs.cutoff = 20.123f;
    EXPECT_TRUE(hasBits(0x41a0fbe0, svfPrewarpTarget(coeffs)));  // 20.122986
    EXPECT_GT(runToRest(), 0);
    EXPECT_TRUE(sameBits(20.123f, coeffs.cutoffSmoothed));
    EXPECT_TRUE(hasBits(0x41a0fbe0, coeffs.prewarpSmoothed));
}

// The prewarp target lies a few units in the last place off some cutoffs, so the
// prewarp frequency may snap a sample after the cutoff: the filter is not at
// rest until it has, and that last update still moves the gain.
TEST_F(DspSvf, ThePrewarpCanSettleAfterTheCutoff)
{
    coeffs.cutoff = floatFromBits(0x41a061bb);  // 20.04772 Hz
    ASSERT_TRUE(hasBits(0x41a061c0, svfPrewarpTarget(coeffs)));
    for (int sample = 0; sample < 2591; ++sample)
        lv_svf_do_update_coeffs(coeffs, false);
    EXPECT_TRUE(sameBits(coeffs.cutoff, coeffs.cutoffSmoothed));
    EXPECT_FALSE(svfAtRest(coeffs));
    EXPECT_TRUE(hasBits(0x3aabf821, coeffs.integratorGain));
    lv_svf_do_update_coeffs(coeffs, false);
    EXPECT_TRUE(svfAtRest(coeffs));
    EXPECT_TRUE(hasBits(0x41a061c0, coeffs.prewarpSmoothed));
    EXPECT_TRUE(hasBits(0x3aabf828, coeffs.integratorGain));
}

TEST_F(DspSvf, ACutoffMoveSettlesWhenBothFrequenciesHaveSnapped)
{
    coeffs.cutoff = 2000.0f;
    EXPECT_EQ(runToRest(), 1492);  // the prewarp target is 2000 exactly, so both snap together
    SvfCoeffs settled = coeffs;
    svfSnapToInputs(settled);  // the same values computed afresh
    EXPECT_EQ(std::memcmp(&settled, &coeffs, sizeof coeffs), 0);
}

}  // namespace
