// A run of updates gives each sample, and leaves in the record, exactly what one
// update per sample does, whatever moves.
#include <cmath>
#include <cstring>

#include "dsp/svf_run.h"
#include "float_bits.h"

namespace {

struct RunCase {
    const char* name;
    float cutoff;  // new targets, set after an activation at 1000 Hz and Q 0.5
    float q;
    float prewarpWeight;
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

bool sameTickCoeffs(const SvfTickCoeffs& a, const SvfTickCoeffs& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(SvfRun, MatchesOneUpdatePerSample)
{
    const RunCase cases[] = {
        {"cutoff", 5000.0f, 0.5f, 1.0f},
        {"q alone", 1000.0f, 10.0f, 1.0f},
        {"both", 20.0f, 3.0f, 1.0f},
        {"cutoff with a fixed prewarp", 5000.0f, 0.5f, 0.0f},  // the ratio stays, the gain moves
        {"nan cutoff", std::nanf(""), 0.5f, 1.0f},
        {"nothing", 1000.0f, 0.5f, 1.0f},
    };
    for (const RunCase& c : cases) {
        SCOPED_TRACE(c.name);
        SvfCoeffs perSample = activated(c.prewarpWeight);
        perSample.cutoff = c.cutoff;
        perSample.q = c.q;
        SvfCoeffs inRuns = perSample;
        // Runs of every length up to the capacity, long enough to reach rest.
        for (int32_t sample = 0, length = 1; sample < 4000; length = length % svfRunCapacity + 1) {
            SvfRunSmoothing smoothing;
            svfRunSmoothingFill(inRuns, smoothing, svfPrewarpTarget(inRuns), length);
            if (smoothing.length == 0) {
                EXPECT_TRUE(svfAtRest(perSample));
                break;
            }
            SvfRun run;
            svfRunCoefficients(inRuns, smoothing, run);
            for (int32_t i = 0; i < smoothing.length; ++i, ++sample) {
                lv_svf_do_update_coeffs(perSample, false);
                const SvfTickCoeffs expected = {perSample.prewarpRatio, perSample.integratorGain,
                                                perSample.gainPlusDamping, perSample.highpassScale,
                                                perSample.cutoffSmoothed};
                ASSERT_TRUE(sameTickCoeffs(expected, run.at(i))) << "sample " << sample;
            }
            ASSERT_EQ(std::memcmp(&perSample, &inRuns, sizeof perSample), 0) << "after sample " << sample;
        }
    }
}

}  // namespace
