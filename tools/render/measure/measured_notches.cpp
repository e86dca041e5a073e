#include "measure/measured_notches.h"

#include <boost/math/tools/minima.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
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

// The search for the least magnitude between two bins: Brent's minimiser
// (Boost.Math) of the squared magnitude. Squared, the magnitude is smooth at a
// notch (a parabola over the floor of the plug-in's arithmetic), where the
// magnitude itself has a corner, so that the minimiser's parabolic steps close
// in within a few evaluations. It is given the bracket as -1 to 1 about its
// middle: its tolerance is relative to the point it holds (half the digits of
// a double: no finer can a minimum's place be told from the values around it),
// and so a few billionths of the bracket, far below the spacing of the
// plug-in's own values, at any frequency.
constexpr int searchBits = std::numeric_limits<double>::digits / 2;
constexpr std::uintmax_t longestSearch = 200;

double decibels(double magnitude)
{
    return 20.0 * std::log10(std::max(magnitude, 1e-15));
}

// The least magnitude between lo and hi, where the magnitude falls to one
// minimum and rises again.
Notch leastBetween(const std::vector<double>& impulse, double sampleRate, double lo, double hi)
{
    const double middle = (lo + hi) / 2.0, half = (hi - lo) / 2.0;
    auto at = [&](double offset) { return middle + half * offset; };
    auto power = [&](double offset) { return std::norm(responseAt(impulse, at(offset), sampleRate)); };
    std::uintmax_t iterations = longestSearch;
    const double centre = at(boost::math::tools::brent_find_minima(power, -1.0, 1.0, searchBits, iterations).first);
    return {centre, decibels(std::abs(responseAt(impulse, centre, sampleRate)))};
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
