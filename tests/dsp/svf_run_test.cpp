// A run of updates gives each sample, and leaves in the record, exactly what one
// update per sample does, whatever moves, with either kind of smoothing steps and
// any width of the coefficient groups.
#include <cmath>
#include <cstring>
#include <limits>

#include "dsp/svf_run.h"
#include "float_bits.h"

namespace {

struct RunCase {
    const char* name;
    float cutoff;  // new targets, set after an activation at 1000 Hz and Q 0.5
    float q;
    float prewarpWeight;
};

constexpr float infinity = std::numeric_limits<float>::infinity();

constexpr RunCase runCases[] = {
    {"cutoff", 5000.0f, 0.5f, 1.0f},
    {"q alone", 1000.0f, 10.0f, 1.0f},
    {"both", 20.0f, 3.0f, 1.0f},
    {"cutoff with a fixed prewarp", 5000.0f, 0.5f, 0.0f},  // the ratio stays, the gain moves
    {"nan cutoff", std::numeric_limits<float>::quiet_NaN(), 0.5f, 1.0f},
    {"nan q", 1000.0f, std::numeric_limits<float>::quiet_NaN(), 1.0f},
    {"infinite cutoff", infinity, 0.5f, 1.0f},
    {"infinite q", 1000.0f, infinity, 1.0f},
    {"zero cutoff", 0.0f, 0.5f, 1.0f},
    {"negative zero cutoff", -0.0f, 0.5f, 1.0f},
    {"nothing", 1000.0f, 0.5f, 1.0f},
};

SvfCoeffs activated(float prewarpWeight)
{
    SvfCoeffs coeffs{};
    svfDefaults(coeffs);
    coeffs.prewarpWeight = prewarpWeight;
    svfPrepare(coeffs, opaque(48000.0f));
    svfSnapToInputs(coeffs);
    return coeffs;
}

bool sameGains(const SvfTickGains& a, const SvfTickGains& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Runs of every length up to the capacity until nothing moves, each against one
// update per sample.
template <class Smoothers, int32_t lanes>
void expectRunsMatchUpdates(const RunCase& c)
{
    SvfCoeffs perSample = activated(c.prewarpWeight);
    perSample.cutoff = c.cutoff;
    perSample.q = c.q;
    SvfCoeffs inRuns = perSample;
    Smoothers smoothers(inRuns, svfPrewarpTarget(inRuns));
    for (int32_t sample = 0, length = 1; sample < 4000; length = length % svfRunCapacity + 1) {
        SvfRunSmoothing smoothing;
        svfRunSmoothingFill(smoothers, smoothing, length);
        if (smoothing.length == 0) {
            EXPECT_TRUE(svfAtRest(perSample));
            break;
        }
        SvfRun run;
        for (int32_t first = 0; first < smoothing.length; first += lanes)
            svfRunCoefficients<lanes>(inRuns, smoothing, run, first);
        for (int32_t i = 0; i < smoothing.length; ++i, ++sample) {
            const float perSamplePrevious = perSample.cutoffSmoothed;
            lv_svf_do_update_coeffs(perSample, false);
            const SvfTickGains expected = {perSamplePrevious * perSample.prewarpRatio, perSample.integratorGain,
                                           perSample.gainPlusDamping, perSample.highpassScale};
            ASSERT_TRUE(sameGains(expected, run.at(i))) << "sample " << sample;
        }
        smoothers.finish();  // the smoothed values into the record, as at the end of a block
        ASSERT_EQ(std::memcmp(&perSample, &inRuns, sizeof perSample), 0) << "after sample " << sample;
    }
}

TEST(DspSvfRun, MatchesOneUpdatePerSample)
{
    for (const RunCase& c : runCases) {
        SCOPED_TRACE(c.name);
        expectRunsMatchUpdates<SvfSmoothers, 4>(c);
        expectRunsMatchUpdates<SvfSmoothers, 8>(c);
#if defined(__x86_64__) || defined(_M_X64)
        expectRunsMatchUpdates<SvfSmoothersSse2, 4>(c);
        expectRunsMatchUpdates<SvfSmoothersSse2, 8>(c);
#endif
    }
}

}  // namespace
