#include "response.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <filesystem>
#include <numbers>
#include <optional>

#include "audio_file.h"
#include "failure.h"
#include "impulse_response.h"
#include "measured_notches.h"
#include "output_file.h"
#include "plot.h"
#include "real_fft.h"
#include "settings_at_rate.h"

namespace {

constexpr double lowestFrequency = 10.0;
constexpr double pointsPerDecade = 400.0;
// The rows around a notch, as offsets relative to its centre on either side:
// from about half the spacing of the logarithmic rows down to a millionth.
constexpr double notchOffsets[] = {3e-3, 1e-3, 3e-4, 1e-4, 3e-5, 1e-5, 3e-6, 1e-6};

// A row of the table: a frequency, and the FFT bin it is when it is one.
struct Row {
    double hz;
    std::optional<size_t> bin;
};

// FFT bins nearest to points spaced evenly on a logarithmic axis from 10 Hz to
// half the sample rate, each bin once.
std::vector<Row> gridRows(size_t fftSize, double sampleRate)
{
    const double nyquist = sampleRate / 2.0;
    const double perBin = sampleRate / static_cast<double>(fftSize);
    std::vector<Row> rows;
    const int points = static_cast<int>(std::ceil(pointsPerDecade * std::log10(nyquist / lowestFrequency)));
    for (int k = 0; k <= points; ++k) {
        const double f = lowestFrequency * std::pow(nyquist / lowestFrequency, static_cast<double>(k) / points);
        const size_t bin = std::min(static_cast<size_t>(std::lround(f / perBin)), fftSize / 2);
        if (rows.empty() || bin > *rows.back().bin)
            rows.push_back({static_cast<double>(bin) * perBin, bin});
    }
    return rows;
}

// The grid's rows with those around every notch among them, in frequency order.
std::vector<Row> rowsAround(std::vector<Row> rows, const std::vector<std::vector<Notch>>& notches)
{
    const double lowest = rows.front().hz, highest = rows.back().hz;
    for (const std::vector<Notch>& curve : notches) {
        for (const Notch& notch : curve) {
            rows.push_back({notch.hz, std::nullopt});
            for (double offset : notchOffsets) {
                for (double hz : {notch.hz * (1.0 - offset), notch.hz * (1.0 + offset)}) {
                    if (hz > lowest && hz < highest)
                        rows.push_back({hz, std::nullopt});
                }
            }
        }
    }
    std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.hz < b.hz; });
    rows.erase(std::unique(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.hz == b.hz; }), rows.end());
    return rows;
}

std::vector<std::complex<double>> responseOn(RealFft& fft, const std::vector<double>& impulse,
                                             const std::vector<Row>& rows, double sampleRate)
{
    fft.run(impulse.data(), impulse.size());
    std::vector<std::complex<double>> values;
    for (const Row& row : rows)
        values.push_back(row.bin ? fft.bin(*row.bin) : responseAt(impulse, row.hz, sampleRate));
    return values;
}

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
        scale = sum / 2.0;
    }

    // Every window of the file: the first even when the file is shorter (padded
    // with silence), then every whole one half a window on.
    void readAll(AudioInput& in)
    {
        const size_t window = fft.size, hop = window / 2;
        size_t filled = 0;
        for (bool first = true;; first = false) {
            while (filled < window) {
                const auto got = static_cast<size_t>(
                    in.read(frames.data() + filled * channels, static_cast<sf_count_t>(window - filled)));
                if (got == 0)
                    break;
                filled += got;
            }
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

// The level of a file's content on each row, in dB of a full-scale sine: the
// Welch average over windows of about a second, and on each row the highest bin
// between it and its neighbours, so that a line (hum) shows whatever the row
// spacing. in is the file at path, open.
std::vector<double> spectrumOn(const std::string& path, AudioInput& in, double sampleRate, const std::vector<Row>& rows)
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
        const double hz = rows[row].hz;
        const double lo = row > 0 ? std::sqrt(rows[row - 1].hz * hz) : hz;
        const double hi = row + 1 < rows.size() ? std::sqrt(hz * rows[row + 1].hz) : hz;
        auto first = static_cast<size_t>(std::ceil(lo / perBin));
        auto last = std::min(static_cast<size_t>(std::floor(hi / perBin)), lastBin);
        if (first > last)
            first = last = std::min(static_cast<size_t>(std::lround(hz / perBin)), lastBin);
        double highest = 0.0;
        for (size_t k = first; k <= last; ++k)
            highest = std::max(highest, average.powerAt(k));
        levels.push_back(10.0 * std::log10(std::max(highest, 1e-30)));
    }
    return levels;
}

// A CSV field, quoted when it holds a comma or a quote.
std::string csvField(const std::string& text)
{
    if (text.find_first_of(",\"") == std::string::npos)
        return text;
    std::string quoted = "\"";
    for (char c : text)
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

std::vector<unsigned char> csvOf(const std::vector<ResponseCurve>& curves, const std::vector<std::string>& files,
                                 const std::vector<Row>& rows,
                                 const std::vector<std::vector<std::complex<double>>>& responses,
                                 const std::vector<std::vector<double>>& levels)
{
    std::string text = "frequency_hz";
    auto column = [&text](const std::string& name) {
        text += ',';
        text += csvField(name);
    };
    for (const ResponseCurve& curve : curves) {
        column(curve.label + " magnitude_db");
        column(curve.label + " phase_deg");
    }
    for (const std::string& file : files)
        column(std::filesystem::path(file).filename().string() + " level_db");
    text += '\n';
    char number[64];
    for (size_t row = 0; row < rows.size(); ++row) {
        std::snprintf(number, sizeof number, "%.6f", rows[row].hz);
        text += number;
        for (const auto& response : responses) {
            const std::complex<double> h = response[row];
            std::snprintf(number, sizeof number, ",%.6f,%.4f", 20.0 * std::log10(std::max(std::abs(h), 1e-15)),
                          std::arg(h) * 180.0 / std::numbers::pi);
            text += number;
        }
        for (const auto& level : levels) {
            std::snprintf(number, sizeof number, ",%.3f", level[row]);
            text += number;
        }
        text += "\n";
    }
    return {text.begin(), text.end()};
}

// "Cutoff=1000 Hz, Q=10: notch at 996.7755 Hz, -125.5 dB": a curve's closing
// line.
std::string notchLine(const ResponseCurve& curve, const std::vector<Notch>& notches, const std::string& placed)
{
    std::string line = curve.label + ": ";
    char text[96];
    if (notches.empty())
        line += "no notch";
    for (size_t i = 0; i < notches.size(); ++i) {
        std::snprintf(text, sizeof text, "%s%.4f Hz, %.1f dB",
                      i > 0 ? "; " : notches.size() > 1 ? "notches at " : "notch at ", notches[i].hz, notches[i].db);
        line += text;
    }
    return placed.empty() ? line : line + " (" + placed + ")";
}

}  // namespace

int writeResponse(const std::vector<ResponseCurve>& curves, const ResponseOptions& options, AudioInput* firstSpectrum)
{
    std::optional<OutputFile> plot;
    if (!options.plot.empty())
        plot.emplace(options.plot);
    for (const ResponseCurve& curve : curves)
        refuseUnreachableFrequencies(curve.settings, options.sampleRate);
    std::vector<PluginSettings> placed;
    for (const ResponseCurve& curve : curves)
        placed.push_back(settingsAt(curve.settings, options.sampleRate));

    std::vector<std::vector<double>> impulses;
    std::vector<std::vector<Notch>> notches;
    size_t longest = 0;
    for (const PluginSettings& settings : placed) {
        impulses.push_back(impulseResponse(settings, options.sampleRate));
        notches.push_back(notchesOf(impulses.back(), options.sampleRate));
        longest = std::max(longest, impulses.back().size());
    }
    RealFft fft(powerOfTwoFrom(std::max(longest, static_cast<size_t>(4 * options.sampleRate))));
    const std::vector<Row> rows = rowsAround(gridRows(fft.size, options.sampleRate), notches);
    std::vector<std::vector<std::complex<double>>> responses;
    for (const std::vector<double>& impulse : impulses)
        responses.push_back(responseOn(fft, impulse, rows, options.sampleRate));
    std::vector<std::vector<double>> levels;
    for (size_t i = 0; i < options.spectra.size(); ++i) {
        std::optional<AudioInput> opened;
        AudioInput& in = i == 0 && firstSpectrum != nullptr ? *firstSpectrum : opened.emplace(options.spectra[i]);
        levels.push_back(spectrumOn(options.spectra[i], in, options.sampleRate, rows));
    }

    writeWholeFile(options.csv, csvOf(curves, options.spectra, rows, responses, levels));
    if (!options.quiet) {
        for (size_t c = 0; c < curves.size(); ++c)
            std::printf("%s\n", notchLine(curves[c], notches[c], placementsOf(placed[c])).c_str());
    }
    if (plot) {
        try {
            drawPlot(options.csv, *plot, options.title);
            plot->commit();
        } catch (const Failure& failure) {
            std::fprintf(stderr, "quillmere-render: %s; the table %s is written\n", failure.what(), options.csv.c_str());
            return 1;
        }
    }
    if (!options.quiet)
        std::printf("wrote %s%s\n", options.csv.c_str(), plot ? (" and " + options.plot).c_str() : "");
    return 0;
}
