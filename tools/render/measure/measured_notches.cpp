#include "measure/measured_notches.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "measure/impulse_response.h"
#include "measure/real_fft.h"

namespace {

// Bins of at most a quarter of a hertz: finer than any notch the parameters
// allow is wide, so that a minimum's bin lies in its notch.
constexpr double binsPerHz = 4.0;
constexpr double notchLevel = 0.1;  // -20 dB
// The deepest this many are found, should a response have more minima (the
// ripple of a stop band).
constexpr size_t mostNotches = 32;
// Where the golden-section search stops: the bracket is this fraction of its
// frequency, far below the spacing of the plug-in's own values.
constexpr double relativeWidth = 1e-10;
constexpr int longestSearch = 200;

double decibels(double magnitude)
{
    return 20.0 * std::log10(std::max(magnitude, 1e-15));
}

// The least magnitude between lo and hi, where the magnitude falls to one
// minimum and rises again: a golden-section search.
Notch leastBetween(const std::vector<double>& impulse, double sampleRate, double lo, double hi)
{
    const double ratio = (std::sqrt(5.0) - 1.0) / 2.0;
    auto magnitude = [&](double hz) { return std::abs(responseAt(impulse, hz, sampleRate)); };
    double x1 = hi - ratio * (hi - lo), x2 = lo + ratio * (hi - lo);
    double m1 = magnitude(x1), m2 = magnitude(x2);
    for (int step = 0; step < longestSearch && hi - lo > relativeWidth * hi; ++step) {
        if (m1 < m2) {
            hi = x2;
            x2 = x1;
            m2 = m1;
            x1 = hi - ratio * (hi - lo);
            m1 = magnitude(x1);
        } else {
            lo = x1;
            x1 = x2;
            m1 = m2;
            x2 = lo + ratio * (hi - lo);
            m2 = magnitude(x2);
        }
    }
    const double centre = (lo + hi) / 2.0;
    return {centre, decibels(magnitude(centre))};
}

}  // namespace

std::vector<Notch> notchesOf(const std::vector<double>& impulse, double sampleRate)
{
    RealFft fft(powerOfTwoFrom(std::max(impulse.size(), static_cast<size_t>(binsPerHz * sampleRate))));
    fft.run(impulse.data(), impulse.size());
    const double perBin = sampleRate / static_cast<double>(fft.size);
    std::vector<std::pair<double, size_t>> minima;  // magnitude and bin
    double before = std::abs(fft.bin(0)), here = std::abs(fft.bin(1));
    for (size_t k = 1; k < fft.size / 2; ++k) {
        const double after = std::abs(fft.bin(k + 1));
        if (here < notchLevel && here < before && here <= after)
            minima.emplace_back(here, k);
        before = here;
        here = after;
    }
    std::sort(minima.begin(), minima.end());
    minima.resize(std::min(minima.size(), mostNotches));
    std::sort(minima.begin(), minima.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    std::vector<Notch> notches;
    for (const auto& [magnitude, k] : minima)
        notches.push_back(leastBetween(impulse, sampleRate, perBin * static_cast<double>(k - 1),
                                       perBin * static_cast<double>(k + 1)));
    return notches;
}

const Notch& notchNearest(const std::vector<Notch>& notches, double hz)
{
    return *std::min_element(notches.begin(), notches.end(), [hz](const Notch& a, const Notch& b) {
        return std::fabs(a.hz - hz) < std::fabs(b.hz - hz);
    });
}
