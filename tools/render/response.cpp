#include "response.h"

#include <fftw3.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <complex>
#include <cstdio>
#include <filesystem>
#include <numbers>

#include "audio_file.h"
#include "failure.h"
#include "output_file.h"
#include "plot_script.h"
#include "signal_cleanup.h"

extern char** environ;

namespace {

constexpr double lowestFrequency = 10.0;
constexpr double pointsPerDecade = 400.0;
constexpr double leadInSeconds = 0.5;
constexpr double quietLevel = 1e-9;  // -180 dB
constexpr double quietSeconds = 0.1;
constexpr double longestSeconds = 60.0;

size_t powerOfTwoFrom(size_t n)
{
    size_t p = 1;
    while (p < n)
        p *= 2;
    return p;
}

// A real FFT of one size, through FFTW, on buffers of its own.
class RealFft {
public:
    explicit RealFft(size_t points)
        : size(points), in(fftw_alloc_real(points)), out(fftw_alloc_complex(points / 2 + 1)),
          plan(fftw_plan_dft_r2c_1d(static_cast<int>(points), in, out, FFTW_ESTIMATE))
    {
    }
    ~RealFft()
    {
        fftw_destroy_plan(plan);
        fftw_free(in);
        fftw_free(out);
    }
    RealFft(const RealFft&) = delete;
    RealFft& operator=(const RealFft&) = delete;

    // The spectrum of samples, zero-padded (or cut) to the size, each scaled by
    // weight[i] when weights are given.
    void run(const double* samples, size_t count, const std::vector<double>* weights = nullptr)
    {
        for (size_t i = 0; i < size; ++i)
            in[i] = i < count ? samples[i] * (weights != nullptr ? (*weights)[i] : 1.0) : 0.0;
        fftw_execute(plan);
    }
    std::complex<double> bin(size_t k) const { return {out[k][0], out[k][1]}; }

    const size_t size;

private:
    double* in;
    fftw_complex* out;
    fftw_plan plan;
};

// The rows of the table: FFT bins nearest to points spaced evenly on a
// logarithmic axis from 10 Hz to half the sample rate, each bin once.
std::vector<size_t> rowBins(size_t fftSize, double sampleRate)
{
    const double nyquist = sampleRate / 2.0;
    const double perBin = sampleRate / static_cast<double>(fftSize);
    std::vector<size_t> bins;
    const int points = static_cast<int>(std::ceil(pointsPerDecade * std::log10(nyquist / lowestFrequency)));
    for (int k = 0; k <= points; ++k) {
        const double f = lowestFrequency * std::pow(nyquist / lowestFrequency, static_cast<double>(k) / points);
        const auto bin = static_cast<size_t>(std::lround(f / perBin));
        if (bins.empty() || bin > bins.back())
            bins.push_back(std::min(bin, fftSize / 2));
    }
    return bins;
}

std::vector<std::complex<double>> responseOn(RealFft& fft, const std::vector<double>& impulse,
                                             const std::vector<size_t>& bins)
{
    fft.run(impulse.data(), impulse.size());
    std::vector<std::complex<double>> values;
    for (size_t bin : bins)
        values.push_back(fft.bin(bin));
    return values;
}

// The level of a file's content on each row, in dB of a full-scale sine: the
// power averaged over half-overlapping Hann windows of about a second and over
// the channels, and on each row the highest bin between it and its neighbours,
// so that a line (hum) shows whatever the row spacing.
std::vector<double> spectrumOn(const std::string& path, double sampleRate, const std::vector<double>& rowHz)
{
    AudioInput in(path);
    const SF_INFO& info = in.info();
    if (info.samplerate != static_cast<int>(sampleRate))
        throw Failure(path, "its sample rate is " + std::to_string(info.samplerate) + " Hz, not " +
                                std::to_string(static_cast<int>(sampleRate)) + " Hz (give --rate " +
                                std::to_string(info.samplerate) + ")");
    std::vector<float> interleaved(static_cast<size_t>(info.frames) * static_cast<size_t>(info.channels));
    const auto frames = static_cast<size_t>(in.read(interleaved.data(), info.frames));

    RealFft fft(powerOfTwoFrom(static_cast<size_t>(sampleRate)));
    const size_t window = fft.size;
    std::vector<double> hann(window);
    double sum = 0.0;
    for (size_t i = 0; i < window; ++i) {
        hann[i] = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(window));
        sum += hann[i];
    }
    std::vector<double> power(window / 2 + 1, 0.0);
    std::vector<double> samples(window);
    int segments = 0;
    for (int c = 0; c < info.channels; ++c) {
        for (size_t start = 0; start == 0 || start + window <= frames; start += window / 2) {
            for (size_t i = 0; i < window; ++i) {
                const size_t frame = start + i;
                samples[i] = frame < frames ? interleaved[frame * static_cast<size_t>(info.channels) + static_cast<size_t>(c)] : 0.0;
            }
            fft.run(samples.data(), window, &hann);
            for (size_t k = 0; k < power.size(); ++k)
                power[k] += std::norm(fft.bin(k) / (sum / 2.0));
            ++segments;
        }
    }
    const double perBin = sampleRate / static_cast<double>(window);
    std::vector<double> levels;
    for (size_t row = 0; row < rowHz.size(); ++row) {
        const double lo = row > 0 ? std::sqrt(rowHz[row - 1] * rowHz[row]) : rowHz[row];
        const double hi = row + 1 < rowHz.size() ? std::sqrt(rowHz[row] * rowHz[row + 1]) : rowHz[row];
        auto first = static_cast<size_t>(std::ceil(lo / perBin));
        auto last = std::min(static_cast<size_t>(std::floor(hi / perBin)), power.size() - 1);
        if (first > last)
            first = last = std::min(static_cast<size_t>(std::lround(rowHz[row] / perBin)), power.size() - 1);
        const double highest = *std::max_element(power.begin() + static_cast<long>(first), power.begin() + static_cast<long>(last) + 1);
        levels.push_back(10.0 * std::log10(std::max(highest / segments, 1e-30)));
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
                                 const std::vector<double>& rowHz,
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
    for (size_t row = 0; row < rowHz.size(); ++row) {
        std::snprintf(number, sizeof number, "%.4f", rowHz[row]);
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

// The python3 that Debian's python3-matplotlib is installed for, else the first
// on the PATH.
const char* python()
{
    return access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
}

// The plot, drawn by the embedded script in python3 with matplotlib into a
// temporary file beside the destination. Arguments go to the program as they
// are, through no shell.
void drawPlot(const ResponseOptions& options)
{
    OutputFile file(options.plot);
    file.closeForOtherWriter();
    std::string format = std::filesystem::path(options.plot).extension().string();
    format = format.empty() ? "png" : format.substr(1);
    const char* argv[] = {python(), "-c", plotScript, options.csv.c_str(), file.temporaryPath().c_str(),
                          format.c_str(), options.title.c_str(), nullptr};
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    resetSignalsForChild(attributes);
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, argv[0], nullptr, &attributes, const_cast<char* const*>(argv), environ);
    posix_spawnattr_destroy(&attributes);
    if (spawned != 0)
        throw Failure(options.plot, "cannot run python3 to draw it: " + systemReason(spawned));
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 3)
        throw Failure(options.plot, "drawing it needs matplotlib (Debian: python3-matplotlib)");
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw Failure(options.plot, "python3 could not draw it");
    file.commit();
}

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

void writeResponse(const std::vector<ResponseCurve>& curves, const ResponseOptions& options)
{
    std::vector<std::vector<double>> impulses;
    size_t longest = 0;
    for (const ResponseCurve& curve : curves) {
        impulses.push_back(impulseResponse(curve.settings, options.sampleRate));
        longest = std::max(longest, impulses.back().size());
    }
    RealFft fft(powerOfTwoFrom(std::max(longest, static_cast<size_t>(4 * options.sampleRate))));
    const std::vector<size_t> bins = rowBins(fft.size, options.sampleRate);
    std::vector<double> rowHz;
    for (size_t bin : bins)
        rowHz.push_back(static_cast<double>(bin) * options.sampleRate / static_cast<double>(fft.size));

    std::vector<std::vector<std::complex<double>>> responses;
    for (const std::vector<double>& impulse : impulses)
        responses.push_back(responseOn(fft, impulse, bins));
    std::vector<std::vector<double>> levels;
    for (const std::string& file : options.spectra)
        levels.push_back(spectrumOn(file, options.sampleRate, rowHz));

    writeWholeFile(options.csv, csvOf(curves, options.spectra, rowHz, responses, levels));
    if (!options.plot.empty())
        drawPlot(options);
}
