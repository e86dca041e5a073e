/*
 * Writes the frequency response of one or more plug-in settings as a CSV table, with a closing
 * line on each curve's notches and, if asked, a plot. writeResponse places the notches, measures
 * an impulse response per curve, then builds one list of rows shared by the curves and the
 * spectra. Rows on the logarithmic grid are read from an FFT; those around notches fall between
 * bins and are computed from the impulse itself. The vectors of settings, impulses, notches and
 * responses all run in the order of the curves, and are matched by index.
 */
#include "measure/response.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <filesystem>
#include <numbers>
#include <optional>

#include "files/output_file.h"
#include "measure/impulse_response.h"
#include "measure/measured_notches.h"
#include "measure/plot.h"
#include "measure/real_fft.h"
#include "measure/settings_at_rate.h"
#include "measure/content_levels.h"
#include "messages/failure.h"
#include "messages/number_text.h"

namespace {

constexpr double lowestFrequency = 10.0;
constexpr double pointsPerDecade = 400.0;
// The rows around a notch, as offsets relative to its centre on either side:
// from about half the spacing of the logarithmic rows down to a millionth.
constexpr double notchOffsets[] = {3e-3, 1e-3, 3e-4, 1e-4, 3e-5, 1e-5, 3e-6, 1e-6};

// A row of the table: a frequency, and the FFT bin it is when it is one.
struct Row {
    double hz;
    // Empty for a row around a notch, which responseOn then computes directly.
    std::optional<size_t> bin;
};

// FFT bins nearest to points spaced evenly on a logarithmic axis from 10 Hz to
// half the sample rate, each bin once.
std::vector<Row> gridRows(size_t fftSize, double sampleRate)
{
    const double nyquist = sampleRate / 2.0;
    const double perBin = sampleRate / static_cast<double>(fftSize);
    std::vector<Row> rows;
    // At 48 kHz this is 400 * log10(2400), rounded up to 1353 steps; dividing by the rounded count
    // makes the last point land on half the sample rate.
    const int points = static_cast<int>(std::ceil(pointsPerDecade * std::log10(nyquist / lowestFrequency)));
    for (int k = 0; k <= points; ++k) {
        const double f = lowestFrequency * std::pow(nyquist / lowestFrequency, static_cast<double>(k) / points);
        // The cap keeps rounding from going past the last bin a real FFT has.
        const size_t bin = std::min(static_cast<size_t>(std::lround(f / perBin)), fftSize / 2);
        // Bins never decrease along the axis, so comparing with the last row is enough to drop
        // repeats. With 262144 points at 48 kHz, 10 Hz and the next point, 10.058 Hz, both round
        // to bin 55, which gives a single row at 10.071 Hz.
        if (rows.empty() || bin > *rows.back().bin)
            rows.push_back({static_cast<double>(bin) * perBin, bin});
    }
    return rows;
}

// The grid's rows with those around every notch among them, in frequency order.
std::vector<Row> rowsAround(std::vector<Row> rows, const std::vector<std::vector<Notch>>& notches)
{
    // Taken before the loop, because the rows pushed below are out of order and would change what
    // back() is.
    const double lowest = rows.front().hz, highest = rows.back().hz;
    for (const std::vector<Notch>& curve : notches) {
        for (const Notch& notch : curve) {
            rows.push_back({notch.hz, std::nullopt});
            for (double offset : notchOffsets) {
                // A notch at 1000 Hz gets rows from 997 and 1003 Hz in to 999.999 and 1000.001 Hz;
                // those outside the grid are left out.
                for (double hz : {notch.hz * (1.0 - offset), notch.hz * (1.0 + offset)}) {
                    if (hz > lowest && hz < highest)
                        rows.push_back({hz, std::nullopt});
                }
            }
        }
    }
    std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.hz < b.hz; });
    // Curves with the same notch add the same rows; only exactly equal frequencies merge, so the
    // closest offsets all stay.
    rows.erase(std::unique(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.hz == b.hz; }), rows.end());
    return rows;
}

std::vector<double> frequenciesOf(const std::vector<Row>& rows)
{
    std::vector<double> hz;
    for (const Row& row : rows)
        hz.push_back(row.hz);
    return hz;
}

// The fft must have the size gridRows was given, or the bins would stand for other frequencies.
// Values are copied out, since the next curve's run overwrites them.
std::vector<std::complex<double>> responseOn(RealFft& fft, const std::vector<double>& impulse,
                                             const std::vector<Row>& rows, double sampleRate)
{
    fft.run(impulse.data(), impulse.size());
    std::vector<std::complex<double>> values;
    for (const Row& row : rows)
        values.push_back(row.bin ? fft.bin(*row.bin) : responseAt(impulse, row.hz, sampleRate));
    return values;
}

// A CSV field, quoted when it holds a comma or a quote.
std::string csvField(const std::string& text)
{
    if (text.find_first_of(",\"") == std::string::npos)
        return text;
    // A quote inside the field is doubled: a "b" becomes "a ""b""".
    std::string quoted = "\"";
    for (char c : text)
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

// Each response and each level list holds one value per row. The header takes its columns in the
// order the rows are written, curves first and then files, so the two must change together.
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
            // The floor of 1e-15 stops a magnitude of nought from giving minus infinity; it reads
            // as -300 dB. The phase is wrapped, from -180 to 180 degrees.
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
// line; with --notch 1000, also the drop at 1000 Hz, where a tone to be taken
// out lies: "notch at 1000.0005 Hz, -131.2 dB; at 1000 Hz, -99.7 dB (Cutoff=...)".
std::string notchLine(const ResponseCurve& curve, const std::vector<Notch>& notches, const PluginSettings& placed,
                      const std::vector<double>& impulse, double sampleRate)
{
    std::string line = curve.label + ": ";
    char text[96];
    if (notches.empty())
        line += "no notch";
    for (size_t i = 0; i < notches.size(); ++i) {
        // The first notch carries the heading, in the plural when there are more; later ones only
        // a semicolon.
        std::snprintf(text, sizeof text, "%s%.4f Hz, %.1f dB",
                      i > 0 ? "; " : notches.size() > 1 ? "notches at " : "notch at ", notches[i].hz, notches[i].db);
        line += text;
    }
    for (const std::vector<Assignment>& stage : placed.stages) {
        for (const Assignment& a : stage) {
            // Only parameters set by a notch frequency have this, and the level there is computed
            // at exactly that frequency, not at the nearest row.
            if (!a.notchHz)
                continue;
            std::snprintf(text, sizeof text, "; at %s Hz, %.1f dB", numberText(*a.notchHz).c_str(),
                          20.0 * std::log10(std::max(std::abs(responseAt(impulse, *a.notchHz, sampleRate)), 1e-15)));
            line += text;
        }
    }
    const std::string placements = placementsOf(placed);
    return placements.empty() ? line : line + " (" + placements + ")";
}

}  // namespace

int writeResponse(const std::vector<ResponseCurve>& curves, const ResponseOptions& options, AudioInput* firstSpectrum)
{
    std::optional<OutputFile> plot;
    if (!options.plot.empty())
        plot.emplace(options.plot, false, true);  // matplotlib writes it by its name
    // A loop of its own, so that a refusal for the last curve comes before any time is spent
    // placing or measuring the first.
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
    // At least four points per hertz of sample rate keeps bins no more than 0.25 Hz apart: 48 kHz
    // asks for 192000 and gets 262144, 0.183 Hz apart. The longest impulse must fit too, since run
    // cuts what lies beyond the size.
    RealFft fft(powerOfTwoFrom(std::max(longest, static_cast<size_t>(4 * options.sampleRate))));
    const std::vector<Row> rows = rowsAround(gridRows(fft.size, options.sampleRate), notches);
    std::vector<std::vector<std::complex<double>>> responses;
    for (const std::vector<double>& impulse : impulses)
        responses.push_back(responseOn(fft, impulse, rows, options.sampleRate));
    std::vector<std::vector<double>> levels;
    for (size_t i = 0; i < options.spectra.size(); ++i) {
        std::optional<AudioInput> opened;
        // An input the caller has already opened serves for the first spectrum only; the others
        // are opened here and last for one pass of the loop.
        AudioInput& in = i == 0 && firstSpectrum != nullptr ? *firstSpectrum : opened.emplace(options.spectra[i]);
        levels.push_back(spectrumOn(options.spectra[i], in, options.sampleRate, frequenciesOf(rows)));
    }

    // Written before the plot is drawn, because the script reads the table from this file.
    writeWholeFile(options.csv, csvOf(curves, options.spectra, rows, responses, levels));
    if (!options.quiet) {
        for (size_t c = 0; c < curves.size(); ++c)
            std::printf("%s\n", notchLine(curves[c], notches[c], placed[c], impulses[c], options.sampleRate).c_str());
    }
    if (plot) {
        try {
            drawPlot(options.csv, *plot, options.title);
            // Reached only when drawPlot has not thrown, so a failed drawing is never committed.
            // The failure is reported here and gives 1, with the table kept; failures further up
            // leave the function as exceptions.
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
