/*
 * Finds mains hum in two stages that meet in HumSpectrum. humSpectrumOf reads the input window by
 * window into Welch, which averages the power over windows and channels. findHum then lets Finder
 * scan that average: a coarse search scores candidate fundamentals, the peaks that fit the winner
 * refine it, and each harmonic of the refined value is judged against the noise around it. The
 * second stage works from the spectrum alone and needs no audio.
 */
#include "measure/hum_finder.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "measure/real_fft.h"
#include "messages/failure.h"

namespace {

// The numbers of the header's steps, in their order.
constexpr double longestSeconds = 60.0;   // 1
constexpr double shortestSeconds = 1.0;
constexpr double windowSeconds = 4.0;     // 2
constexpr double leastPower = 1e-30;
constexpr double noiseBandHz = 10.0;      // 3
constexpr double narrowestGuardHz = 1.0;
constexpr double guardResolutions = 3.0;
constexpr int lowestHundredths[] = {4900, 5900};  // 6: 49.00 Hz and 59.00 Hz on
constexpr int candidateHundredths = 200;
// Taken off each harmonic's level before it scores, so that ordinary ripple in the noise adds
// nothing: a 15 dB line adds 9, a 4 dB one 0.
constexpr double scoreFloorDb = 6.0;
constexpr double notchLevelDb = 10.0;     // 7
constexpr double fitResolutions = 0.25;
constexpr double aloneLevelDb = 20.0;     // 9

double roundedToHundredths(double hz)
{
    return std::round(hz * 100.0) / 100.0;
}

// The steps of the header's algorithm over one spectrum.
class Finder {
public:
    // The transform's length is worked back from the bin count. At 48 kHz, a 4 s window of 192000
    // samples is padded to 524288: bins lie 0.092 Hz apart, the resolution is 0.25 Hz and the
    // guard 1 Hz. A 1 s window has a resolution of 1 Hz and a guard of 3 Hz.
    explicit Finder(const HumSpectrum& spectrum)
        : power(spectrum.power), rate(spectrum.sampleRate),
          binHz(spectrum.sampleRate / static_cast<double>(2 * (spectrum.power.size() - 1))),
          resolution(spectrum.sampleRate / static_cast<double>(spectrum.window)),
          guard(std::max(narrowestGuardHz, guardResolutions * resolution))
    {
    }

    HumReport report(double frames)
    {
        HumReport found;
        found.sampleRate = rate;
        found.seconds = frames / rate;
        const double fundamental = refined(candidate());
        found.fundamentalHz = roundedToHundredths(fundamental);
        std::vector<HumHarmonic> harmonics;
        int worth = 0;
        for (int k = 1; k <= harmonicsOf(fundamental); ++k) {
            // The unrounded fundamental is multiplied: a rounding error of 0.005 Hz would grow to
            // 0.08 Hz at harmonic 16, beyond the 0.0625 Hz that fits allows with a 4 s window.
            const Peak peak = peakNear(k * fundamental);
            const double level = levelOf(peak.power, k * fundamental);
            const bool notch = fits(peak, level, k * fundamental);
            harmonics.push_back({k, roundedToHundredths(k * fundamental), level, notch});
            worth += notch ? 1 : 0;
        }
        // A single fitting harmonic counts only if it is the fundamental. One that fits has been
        // pushed, so harmonics[0] exists whenever it is looked at.
        found.found = worth >= 2 || (worth == 1 && harmonics[0].notch && harmonics[0].levelDb >= aloneLevelDb);
        if (found.found)
            found.harmonics = std::move(harmonics);
        return found;
    }

private:
    struct Peak {
        double hz;
        double power;
    };

    // Step 5: how many harmonics of f are looked at.
    int harmonicsOf(double f) const
    {
        int k = 0;
        // Keeps the noise band and the peak search of the highest harmonic below half the rate. At
        // 1000 Hz, a 50 Hz fundamental gets 9 harmonics: the tenth would need 510.25 Hz with a 4 s
        // window.
        while (k < humHarmonicsLooked && (k + 1) * f + noiseBandHz + resolution < rate / 2.0)
            ++k;
        return k;
    }

    // Step 3.
    double noiseAt(double f)
    {
        around.clear();
        const auto first = static_cast<size_t>(std::max(1.0, std::ceil((f - noiseBandHz) / binHz)));
        const auto last = std::min(static_cast<size_t>(std::floor((f + noiseBandHz) / binHz)), power.size() - 2);
        for (size_t k = first; k <= last; ++k) {
            const double off = std::fabs(static_cast<double>(k) * binHz - f);
            // The guard keeps the line itself out of its noise: a Hann window spreads a steady
            // tone over two resolutions on either side, and the guard is at least three.
            if (off >= guard && off <= noiseBandHz)
                around.push_back(power[k]);
        }
        // There must be at least one bin in around. Windows of a second or more hold the guard to
        // 3 Hz, well inside the 10 Hz band.
        const auto middle = around.begin() + static_cast<long>(around.size() / 2);
        std::nth_element(around.begin(), middle, around.end());
        return *middle;
    }

    double levelOf(double peakPower, double f) { return 10.0 * std::log10(peakPower / noiseAt(f)); }

    // Step 4.
    Peak peakNear(double f) const
    {
        const auto first = static_cast<size_t>(std::ceil((f - resolution) / binHz));
        const auto last = static_cast<size_t>(std::floor((f + resolution) / binHz));
        size_t top = first;
        for (size_t k = first; k <= last; ++k) {
            if (power[k] > power[top])
                top = k;
        }
        const double a = std::log(power[top - 1]), c = std::log(power[top]), e = std::log(power[top + 1]);
        const double curve = a - 2.0 * c + e;
        // Logarithms of -1, 0 and -0.5 give a curve of -1.5 and d = 1/6 of a bin towards the
        // stronger neighbour, with a power about 2% above the middle bin's. Without a downward
        // bend there is no summit to place, and the bin itself is taken.
        const double d = curve < 0.0 ? std::clamp(0.5 * (a - e) / curve, -0.5, 0.5) : 0.0;
        return {(static_cast<double>(top) + d) * binHz, std::exp(c - 0.25 * (a - e) * d)};
    }

    // Step 7's test.
    bool fits(const Peak& peak, double level, double f) const
    {
        return level >= notchLevelDb && std::fabs(peak.hz - f) <= fitResolutions * resolution;
    }

    // Step 6.
    double candidate()
    {
        // Starting below zero lets the first candidate, 49.00 Hz, win when nothing scores, as in
        // silence.
        double best = 0.0, bestScore = -1.0;
        for (int lowest : lowestHundredths) {
            for (int i = lowest; i <= lowest + candidateHundredths; ++i) {
                const double f = i / 100.0;
                double score = 0.0;
                for (int k = 1; k <= harmonicsOf(f); ++k) {
                    // One bin is read, not the peak nearby, which candidates within a resolution
                    // of a line would share. Low harmonics of neighbouring candidates may still
                    // share a bin; high ones part them, as 0.01 Hz becomes 0.16 Hz at harmonic 16.
                    const auto bin = static_cast<size_t>(std::lround(k * f / binHz));
                    score += std::max(0.0, levelOf(power[bin], k * f) - scoreFloorDb);
                }
                if (score > bestScore) {
                    bestScore = score;
                    best = f;
                }
            }
        }
        return best;
    }

    // Step 7.
    double refined(double f)
    {
        double frequencies = 0.0, numbers = 0.0;
        for (int k = 1; k <= harmonicsOf(f); ++k) {
            const Peak peak = peakNear(k * f);
            if (fits(peak, levelOf(peak.power, k * f), k * f)) {
                frequencies += peak.hz;
                numbers += k;
            }
        }
        // Peaks at 49.94 Hz (k = 1) and 149.79 Hz (k = 3) give 199.73 / 4 = 49.9325 Hz.
        return numbers > 0.0 ? frequencies / numbers : f;
    }

    const std::vector<double>& power;
    const double rate, binHz, resolution, guard;
    std::vector<double> around;  // step 3's bins, kept between calls
};

// Step 2, a window at a time.
class Welch {
public:
    Welch(size_t window, int channelCount)
        : fft(powerOfTwoFrom(2 * window)), hann(window), samples(window), channels(static_cast<size_t>(channelCount)),
          power(fft.size / 2 + 1, 0.0)
    {
        for (size_t i = 0; i < window; ++i)
            hann[i] = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(window));
    }

    // The window of interleaved frames at frames, channel by channel.
    void add(const float* frames)
    {
        for (size_t c = 0; c < channels; ++c) {
            for (size_t i = 0; i < samples.size(); ++i)
                samples[i] = frames[i * channels + c];
            fft.run(samples.data(), samples.size(), &hann);
            // The power is left unscaled, since levels are ratios of peak to noise and a common
            // factor cancels.
            for (size_t k = 0; k < power.size(); ++k)
                power[k] += std::norm(fft.bin(k));
            ++windows;
        }
    }

    // Needs at least one add before it, for the count it divides by.
    std::vector<double> average() const
    {
        std::vector<double> mean = power;
        for (double& p : mean)
            p = std::max(p / static_cast<double>(windows), leastPower);
        return mean;
    }

private:
    RealFft fft;
    std::vector<double> hann;
    std::vector<double> samples;
    size_t channels;
    std::vector<double> power;
    size_t windows = 0;
};

}  // namespace

std::vector<double> HumReport::notches() const
{
    std::vector<double> frequencies;
    for (const HumHarmonic& h : harmonics) {
        if (h.notch)
            frequencies.push_back(h.hz);
    }
    return frequencies;
}

HumSpectrum humSpectrumOf(AudioInput& in)
{
    const SF_INFO& info = in.info();
    const auto channels = static_cast<size_t>(info.channels);
    const auto longest = static_cast<size_t>(std::llround(longestSeconds * info.samplerate));
    const auto nominal = static_cast<size_t>(std::llround(windowSeconds * info.samplerate));
    // The first window whole, or the file when it is shorter.
    std::vector<float> frames(nominal * channels);
    const auto filled = static_cast<size_t>(in.read(frames.data(), static_cast<sf_count_t>(nominal)));
    if (static_cast<double>(filled) < shortestSeconds * info.samplerate)
        throw Failure(in.name(), "holds less than the second that finding hum needs");
    const size_t window = filled, hop = window / 2;
    Welch welch(window, info.channels);
    size_t read = filled;
    for (;;) {
        welch.add(frames.data());
        // A short file is one window, already added. At 48 kHz a long one goes on in hops of 96000
        // frames up to 2880000, which makes 29 windows a channel.
        if (window < nominal || read + hop > longest)
            break;
        std::copy(frames.begin() + static_cast<long>(hop * channels), frames.end(), frames.begin());
        const auto more =
            static_cast<size_t>(in.read(frames.data() + (window - hop) * channels, static_cast<sf_count_t>(hop)));
        // A tail shorter than a hop gets no window, but its frames count in the length reported.
        if (more < hop) {
            read += more;
            break;
        }
        read += hop;
    }
    return {static_cast<double>(info.samplerate), read, window, welch.average()};
}

HumReport findHum(const HumSpectrum& spectrum)
{
    return Finder(spectrum).report(static_cast<double>(spectrum.frames));
}
