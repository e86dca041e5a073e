/*
 * Turns a file's audio into one level for each requested frequency. spectrumOn checks the rate
 * first, since bins become hertz through it, then has WelchAverage read the input to its end, and
 * last takes the highest averaged bin around each row. readAll must run before powerAt: the sums
 * are divided by the number of windows only when a bin is asked for.
 */
#include "measure/content_levels.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "measure/real_fft.h"
#include "messages/failure.h"

namespace {

// The power of a file's content, averaged over half-overlapping Hann windows
// and over the channels (Welch's method), read a window at a time, so that
// what is held is one window whatever the file's length.
class WelchAverage {
public:
    WelchAverage(size_t window, int channelCount)
        : fft(window), hann(window), samples(window), frames(window * static_cast<size_t>(channelCount)),
          channels(static_cast<size_t>(channelCount)), power(window / 2 + 1, 0.0)
    {
        double sum = 0.0;
        for (size_t i = 0; i < window; ++i) {
            hann[i] = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(window));
            sum += hann[i];
        }
        // A sine of amplitude A centred on a bin gives a magnitude of A times half the window's
        // sum, so dividing by scale leaves A squared, 0 dB at full scale. Eight samples of this
        // window sum to 4, a scale of 2.
        scale = sum / 2.0;
    }

    // Every window of the file: the first even when the file is shorter (padded
    // with silence), then every whole one half a window on.
    void readAll(AudioInput& in)
    {
        const size_t window = fft.size, hop = window / 2;
        size_t filled = 0;
        for (bool first = true;; first = false) {
            // A read may give fewer frames than asked for, so it is repeated until the window is
            // full or nothing more comes.
            while (filled < window) {
                const auto got = static_cast<size_t>(
                    in.read(frames.data() + filled * channels, static_cast<sf_count_t>(window - filled)));
                if (got == 0)
                    break;
                filled += got;
            }
            // A remainder that doesn't fill a window is left out, except at the start: an input
            // without frames still adds windows of silence, which gives powerAt a count to divide
            // by.
            if (filled < window && !first)
                return;
            std::fill(frames.begin() + static_cast<long>(filled * channels), frames.end(), 0.0f);
            addWindow();
            if (filled < window)
                return;
            std::copy(frames.begin() + static_cast<long>(hop * channels), frames.end(), frames.begin());
            filled = window - hop;
        }
    }

    // The average power in bin k, in the square of a full-scale sine's amplitude.
    double powerAt(size_t k) const { return power[k] / static_cast<double>(segments); }
    size_t bins() const { return power.size(); }

private:
    void addWindow()
    {
        for (size_t c = 0; c < channels; ++c) {
            for (size_t i = 0; i < samples.size(); ++i)
                samples[i] = frames[i * channels + c];
            fft.run(samples.data(), samples.size(), &hann);
            for (size_t k = 0; k < power.size(); ++k)
                power[k] += std::norm(fft.bin(k) / scale);
            ++segments;
        }
    }

    RealFft fft;
    std::vector<double> hann;
    std::vector<double> samples;
    std::vector<float> frames;  // the window, interleaved
    size_t channels;
    std::vector<double> power;
    double scale = 1.0;
    size_t segments = 0;
};

}  // namespace

std::vector<double> spectrumOn(const std::string& path, AudioInput& in, double sampleRate,
                               const std::vector<double>& rows)
{
    const SF_INFO& info = in.info();
    if (info.samplerate != static_cast<int>(sampleRate))
        throw Failure(path, "its sample rate is " + std::to_string(info.samplerate) + " Hz, not " +
                                std::to_string(static_cast<int>(sampleRate)) + " Hz (give --rate " +
                                std::to_string(info.samplerate) + ")");
    WelchAverage average(powerOfTwoFrom(static_cast<size_t>(sampleRate)), info.channels);
    average.readAll(in);
    const double perBin = sampleRate / static_cast<double>(2 * (average.bins() - 1));
    const size_t lastBin = average.bins() - 1;
    std::vector<double> levels;
    for (size_t row = 0; row < rows.size(); ++row) {
        const double hz = rows[row];
        // Neighbouring rows meet at their geometric mean: with rows at 100, 200 and 400 Hz, the
        // middle one covers about 141 to 283 Hz. The outermost rows end at their own frequency.
        const double lo = row > 0 ? std::sqrt(rows[row - 1] * hz) : hz;
        const double hi = row + 1 < rows.size() ? std::sqrt(hz * rows[row + 1]) : hz;
        auto first = static_cast<size_t>(std::ceil(lo / perBin));
        auto last = std::min(static_cast<size_t>(std::floor(hi / perBin)), lastBin);
        // No bin lies in the stretch when rows are closer than bins, or when it starts above the
        // last bin; the nearest bin then stands in. With bins 0.732 Hz apart, 19.95 to 20.05 Hz
        // gives first 28 and last 27, and 20 Hz takes bin 27.
        if (first > last)
            first = last = std::min(static_cast<size_t>(std::lround(hz / perBin)), lastBin);
        double highest = 0.0;
        for (size_t k = first; k <= last; ++k)
            highest = std::max(highest, average.powerAt(k));
        levels.push_back(10.0 * std::log10(std::max(highest, 1e-30)));
    }
    return levels;
}
