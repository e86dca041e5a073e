#include "measure/impulse_response.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "messages/failure.h"

namespace {

constexpr double leadInSeconds = 0.5;
constexpr double quietLevel = 1e-9;  // -180 dB
constexpr double quietSeconds = 0.1;
constexpr double longestSeconds = 60.0;
// The phasor is advanced by multiplication, and set afresh from the angle this
// often so that its rounding does not pile up.
constexpr size_t phasorRun = 1024;

}  // namespace

std::vector<double> impulseResponse(const PluginSettings& settings, double sampleRate)
{
    Chain chain(settings, 1, sampleRate);
    const auto block = static_cast<size_t>(settings.blockSize);
    std::vector<float> input(block, 0.0f);
    int64_t frame = 0;
    auto run = [&](size_t count) {
        const float* out = chain.process(0, input.data(), static_cast<int32_t>(count), frame);
        frame += static_cast<int64_t>(count);
        return out;
    };
    for (auto leadIn = static_cast<size_t>(leadInSeconds * sampleRate); leadIn > 0;) {
        const size_t count = std::min(block, leadIn);
        run(count);
        leadIn -= count;
    }
    std::vector<double> response;
    size_t lastAudible = 0;
    const auto quiet = static_cast<size_t>(quietSeconds * sampleRate);
    input[0] = 1.0f;
    while (response.size() < lastAudible + quiet) {
        if (response.size() > static_cast<size_t>(longestSeconds * sampleRate))
            throw Failure("the plug-in", "its impulse response does not decay within 60 s");
        const float* out = run(block);
        input[0] = 0.0f;
        for (size_t i = 0; i < block; ++i) {
            if (std::fabs(out[i]) > quietLevel)
                lastAudible = response.size();
            response.push_back(out[i]);
        }
    }
    return response;
}

namespace {

// The impulse response's discrete-time Fourier transform at hz, and with
// slope, that of n times it, which is i times the transform's derivative by the
// angle (radians a sample).
template <bool slope>
std::pair<std::complex<double>, std::complex<double>> transformAt(const std::vector<double>& impulse, double hz,
                                                                  double sampleRate)
{
    const double radiansPerSample = -2.0 * std::numbers::pi * hz / sampleRate;
    const std::complex<double> advance = std::polar(1.0, radiansPerSample);
    std::complex<double> sum = 0.0, weighted = 0.0;
    for (size_t start = 0; start < impulse.size(); start += phasorRun) {
        std::complex<double> phasor = std::polar(1.0, radiansPerSample * static_cast<double>(start));
        const size_t end = std::min(impulse.size(), start + phasorRun);
        for (size_t n = start; n < end; ++n) {
            const std::complex<double> term = impulse[n] * phasor;
            sum += term;
            if constexpr (slope)
                weighted += static_cast<double>(n) * term;
            phasor *= advance;
        }
    }
    return {sum, weighted};
}

}  // namespace

std::complex<double> responseAt(const std::vector<double>& impulse, double hz, double sampleRate)
{
    return transformAt<false>(impulse, hz, sampleRate).first;
}

double offsetFromNotch(const std::vector<double>& impulse, double hz, double sampleRate)
{
    const auto [value, weighted] = transformAt<true>(impulse, hz, sampleRate);
    // H(w) = sum h[n] e^(-iwn), so dH/dw = -i sum n h[n] e^(-iwn).
    const std::complex<double> slope = std::complex<double>(0.0, -1.0) * weighted;
    return std::real(value / slope) * sampleRate / (2.0 * std::numbers::pi);
}
