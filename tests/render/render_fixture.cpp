/*
 * Computes in-process the samples and values that rendered files are compared with. Each
 * computation starts from a fresh engine whose parameters and rate are set before its reset, so no
 * smoothing or filter history carries over from another call. Output is then built block by block
 * on one such engine, whose state runs on across the blocks, and sameBits judges the result.
 */
#include "render_fixture.h"

#include <cmath>
#include <cstring>
#include <numbers>

#include "dsp/notch_engine.h"
#include "params/parameters.h"

std::vector<float> noise(size_t count, uint32_t seed)
{
    std::vector<float> samples(count);
    for (float& s : samples) {
        // The product wraps modulo 2^32, and the shift leaves a signed 24-bit number, which a
        // float holds exactly: seed 1 becomes 1015568748, then 3967065, then about 0.2365.
        seed = seed * 1664525u + 1013904223u;
        s = static_cast<float>(static_cast<int32_t>(seed) >> 8) * 0x1p-24f;  // within +-0.5
    }
    return samples;
}

float applied(size_t row, double plain)
{
    const ParameterData& data = parameterInData[row];
    return static_cast<float>(paramRoundClamp(data, paramNormToPlain(data, paramPlainToNorm(data, plain))));
}

namespace {

// The engine activated at sampleRate on cutoff and q, its smoothing settled on
// them, as the tool's restart leaves the plug-in.
NotchEngine engineOn(float cutoff, float q, int sampleRate)
{
    NotchEngine engine;
    engineInit(engine);
    engineSetParameter(engine, 0, cutoff);
    engineSetParameter(engine, 1, q);
    engineSetSampleRate(engine, static_cast<float>(sampleRate));
    engineReset(engine);
    return engine;
}

}  // namespace

std::vector<float> engineOutput(const std::vector<float>& input, float cutoff, float q, size_t block,
                                const std::function<float(size_t)>& cutoffAt, int sampleRate)
{
    NotchEngine engine = engineOn(cutoff, q, sampleRate);
    std::vector<float> output(input.size());
    // block must be above 0, or start never advances. The last block may be short: 10000 samples
    // in blocks of 512 end with 272.
    for (size_t start = 0; start < input.size(); start += block) {
        if (cutoffAt)
            engineSetParameter(engine, 0, cutoffAt(start));
        const auto count = static_cast<int32_t>(std::min(block, input.size() - start));
        engineProcess(engine, input.data() + start, output.data() + start, count);
    }
    return output;
}

double engineNotchHz(float cutoff, float q, int sampleRate)
{
    const NotchEngine engine = engineOn(cutoff, q, sampleRate);
    return sampleRate / std::numbers::pi * std::atan(static_cast<double>(engine.filterCoeffs.integratorGain));
}

::testing::AssertionResult sameBits(const std::vector<float>& expected, const std::vector<float>& actual)
{
    if (expected.size() != actual.size())
        return ::testing::AssertionFailure() << expected.size() << " samples expected, " << actual.size() << " given";
    for (size_t i = 0; i < expected.size(); ++i) {
        // Comparing bytes tells 0.0 from -0.0 and accepts equal NaN patterns; == does neither.
        if (std::memcmp(&expected[i], &actual[i], sizeof(float)) != 0)
            return ::testing::AssertionFailure() << "sample " << i << ": " << expected[i] << " expected, "
                                                 << actual[i] << " given";
    }
    return ::testing::AssertionSuccess();
}
