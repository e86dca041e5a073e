// The fast approximations give their exact results, and are as close to the true
// functions as the filter's prewarping assumes.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "float_bits.h"

namespace {

struct BitsCase {
    float x;
    uint32_t expected;
};

void checkTable(float (*function)(float), const BitsCase* begin, const BitsCase* end)
{
    for (const BitsCase* c = begin; c != end; ++c) {
        SCOPED_TRACE(c->x);
        EXPECT_TRUE(hasBits(c->expected, function(opaque(c->x))));
    }
}

TEST(DspFastReciprocal, GivesItsOwnRoundingNotTheTrueReciprocal)
{
    constexpr BitsCase cases[] = {
        {1.0f, 0x3f7fff35},   // 0.99998790, not 1
        {2.0f, 0x3effff35},   // the same mantissa
        {0.5f, 0x3fffff35},   // 1.9999758
        {-1.0f, 0xbf7fff35},  // the sign carries through
        {0.0f, 0x7f800000},   // +infinity
    };
    checkTable(fastReciprocal, std::begin(cases), std::end(cases));
}

TEST(DspFastReciprocal, StaysWithinItsErrorBandOverPositiveNormals)
{
    // Every 4099th pattern from the smallest normal to 2^125; above about 8e37 the
    // seed leaves the normal range and the result with it.
    double lowest = 0, highest = 0;
    for (uint64_t bits = 0x00800000; bits < 0x7e000000; bits += 4099) {
        const float x = floatFromBits(static_cast<uint32_t>(bits));
        const double error = static_cast<double>(fastReciprocal(opaque(x))) * x - 1.0;
        lowest = std::fmin(lowest, error);
        highest = std::fmax(highest, error);
    }
    EXPECT_GT(lowest, -1.26e-5);
    EXPECT_LT(highest, 1e-7);
}

TEST(DspFastFloor, RoundsTowardMinusInfinity)
{
    constexpr BitsCase cases[] = {
        {-1.5f, 0xc0000000},        // -2
        {-1.0f, 0xbf800000},        // -1
        {-0.5f, 0xbf800000},        // -1
        {-0.0f, 0x80000000},        // stays a negative zero
        {0.5f, 0x00000000},         // +0
        {1.5f, 0x3f800000},         // 1
        {8388607.5f, 0x4afffffe},   // 8388607: the last float with a fraction
        {-8388607.5f, 0xcb000000},  // -8388608
        {8388608.0f, 0x4b000000},   // 2^23 and beyond come back unchanged
        {-8388609.0f, 0xcb000001},
        {1e30f, 0x7149f2ca},
        {floatFromBits(0x80000001), 0xbf800000},  // the smallest negative subnormal: -1
    };
    checkTable(fastFloor, std::begin(cases), std::end(cases));
}

// The floor written the direct way, with branches: the fraction bits cleared with a
// shifted mask, one less for a negative value that had a fraction.
float floorByMask(float x)
{
    const uint32_t bits = bitsOfFloat(x);
    const int32_t exponent = static_cast<int32_t>((bits >> 23) & 0xFF);
    const int32_t shift = std::clamp(150 - exponent, 0, 23);
    uint32_t mask = exponent < 127 ? 0x80000000u : 0xFFFFFFFFu;
    mask = (mask >> shift) << shift;
    const float truncated = floatFromBits(bits & mask);
    const bool negativeWithFraction = (bitsOfFloat(x - truncated) & 0x80000000u) && (bits & 0x80000000u);
    return negativeWithFraction ? truncated - 1.0f : truncated;
}

TEST(DspFastFloor, AgreesWithTheMaskStepsAndWithFloor)
{
    // Every 97th pattern of both signs: all exponents, mantissas well spread.
    for (uint64_t bits = 0; bits <= 0xffffffff; bits += 97) {
        const float x = floatFromBits(static_cast<uint32_t>(bits));
        const float result = fastFloor(opaque(x));
        if (std::isnan(x)) {
            ASSERT_TRUE(std::isnan(result)) << std::hex << bits;
            continue;
        }
        ASSERT_TRUE(sameBits(floorByMask(x), result)) << std::hex << bits;
        ASSERT_TRUE(sameBits(std::floor(x), result)) << std::hex << bits;
    }
}

TEST(DspFastSinTurns, IsExactAtQuarterTurns)
{
    constexpr BitsCase cases[] = {
        {0.0f, 0x00000000},
        {0.25f, 0x3f800000},   // 1
        {0.5f, 0x80000000},    // a negative zero
        {0.75f, 0xbf800000},   // -1
        {2.25f, 0x3f800000},   // whole turns fall away
        {-0.75f, 0x3f800000},  // as do negative ones
        {0.125f, 0x3f3243f7},  // 0.69634956, below sin(pi/4)
    };
    checkTable(fastSinTurns, std::begin(cases), std::end(cases));
}

TEST(DspFastCosTurns, IsTheSineAQuarterTurnOn)
{
    constexpr BitsCase cases[] = {
        {0.0f, 0x3f800000},   // 1
        {0.25f, 0x80000000},  // a negative zero
        {0.5f, 0xbf800000},   // -1
    };
    checkTable(fastCosTurns, std::begin(cases), std::end(cases));
}

TEST(DspFastSinTurns, FallsShortOfTheSineByAtMostAbout0_011)
{
    double worst = 0;
    for (int i = -4096; i <= 4096; ++i) {
        const float x = static_cast<float>(i) / 2048.0f;  // -2 to 2 turns
        const double exact = std::sin(2.0 * std::numbers::pi * static_cast<double>(x));
        const double approx = fastSinTurns(opaque(x));
        EXPECT_LE(std::fabs(approx), std::fabs(exact) + 1e-7) << "x = " << x;
        EXPECT_GE(approx * exact, 0.0) << "x = " << x;  // never the wrong sign
        worst = std::fmax(worst, std::fabs(exact) - std::fabs(approx));
    }
    EXPECT_GT(worst, 0.010);
    EXPECT_LT(worst, 0.0115);
}

TEST(DspFastTan, IsWithinOnePercentUpToTheFiltersLargestAngle)
{
    // The filter's angles: pi * w / sampleRate with w up to 0.499 of the rate.
    const float largest = floatFromBits(0x40490fdb) * floatFromBits(0x3eff7cee);
    for (int i = 1; i <= 1000; ++i) {
        const float x = largest * (static_cast<float>(i) / 1000.0f);
        const double exact = std::tan(static_cast<double>(x));
        const double approx = fastTan(opaque(x));
        EXPECT_LT(std::fabs(approx / exact - 1.0), 0.01) << "x = " << x;
    }
}

}  // namespace
