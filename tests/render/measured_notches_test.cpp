// The notches of a measured response, as the response command tells them and
// as a notch is placed by them: each local minimum 20 dB or more deep, at its
// centre and at its depth there.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "measure/measured_notches.h"

namespace {

// Three taps whose two zeros lie at radius r at hz: on the unit circle (r = 1)
// the magnitude is nought at hz, and nowhere else.
std::vector<double> zerosAt(double hz, double sampleRate, double r = 1.0)
{
    return {1.0, -2.0 * r * std::cos(2.0 * std::numbers::pi * hz / sampleRate), r * r};
}

// Two filters in series.
std::vector<double> series(const std::vector<double>& a, const std::vector<double>& b)
{
    std::vector<double> both(a.size() + b.size() - 1, 0.0);
    for (size_t i = 0; i < a.size(); ++i) {
        for (size_t j = 0; j < b.size(); ++j)
            both[i + j] += a[i] * b[j];
    }
    return both;
}

// A notch is found at its centre to a few nanohertz, at any frequency, and so
// at its full depth: with the zeros on the unit circle, beyond 240 dB, at the
// floor of the arithmetic. (A search that stops at a width in proportion to
// the frequency, as one over the bracket in hertz does, stops up to a hundred
// times further off and 40 dB shallower.)
TEST(RenderMeasuredNotches, ANotchIsFoundAtItsCentreAndItsDepth)
{
    for (double sampleRate : {8000.0, 44100.0, 48000.0, 96000.0, 192000.0}) {
        for (double hz : {20.0, 50.0, 60.0, 996.7755, 1000.0, 3000.0, 3999.0, 15000.0, 40000.0}) {
            if (hz >= sampleRate / 2.0)
                continue;
            const std::vector<Notch> notches = notchesOf(zerosAt(hz, sampleRate), sampleRate);
            ASSERT_EQ(notches.size(), 1u) << hz << " Hz at " << sampleRate;
            EXPECT_NEAR(notches[0].hz, hz, 1e-8) << hz << " Hz at " << sampleRate;
            EXPECT_LT(notches[0].db, -240.0) << hz << " Hz at " << sampleRate;
        }
    }
}

// Every minimum 20 dB deep is a notch, from the lowest up; a shallower dip is
// none.
TEST(RenderMeasuredNotches, EveryMinimum20DbDeepIsANotchFromTheLowestUp)
{
    constexpr double sampleRate = 48000.0;
    const std::vector<double> both = series(zerosAt(1000.0, sampleRate), zerosAt(50.0, sampleRate));
    const std::vector<Notch> two = notchesOf(both, sampleRate);
    ASSERT_EQ(two.size(), 2u);
    EXPECT_NEAR(two[0].hz, 50.0, 1e-8);
    EXPECT_NEAR(two[1].hz, 1000.0, 1e-8);
    EXPECT_EQ(&notchNearest(two, 700.0), &two[1]);

    struct Case {
        const char* what;
        std::vector<double> impulse;
        size_t notches;
    };
    const Case cases[] = {
        {"a wire", {1.0}, 0},
        {"zeros at radius 0.5: a dip of a few dB", zerosAt(1000.0, sampleRate, 0.5), 0},
        {"zeros at radius 0.95: 26 dB deep", zerosAt(1000.0, sampleRate, 0.95), 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(notchesOf(c.impulse, sampleRate).size(), c.notches) << c.what;
}

}  // namespace
