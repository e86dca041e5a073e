// Arithmetic that flushes denormal numbers in code (dsp/flushed_float.h) against
// the processor's own flush mode, which the process call sets: the same bits for
// every operation the filter's tick does, on this processor's side of the one
// edge where x86-64 and AArch64 part. And the premise of computing only the tick
// that way: nothing else the filter computes meets a denormal number.
#include <cmath>
#include <cstring>
#include <vector>

#include "dsp/flushed_float.h"
#include "dsp/svf.h"
#include "float_bits.h"
#include "realtime/flush_mode.h"

namespace {

#if defined(__x86_64__) || defined(_M_X64)
constexpr FlushTininess thisProcessor = FlushTininess::afterRounding;
#else
constexpr FlushTininess thisProcessor = FlushTininess::beforeRounding;
#endif
using Flushed = FlushedFloat<thisProcessor>;

enum class Operation { sum, difference, product };

// a op b as the processor computes it inside the process call's flush mode.
float withTheMode(Operation operation, float a, float b)
{
    volatile float left = a, right = b, result;
    const FlushModeSaved saved = flushModeEnter();
    switch (operation) {
    case Operation::sum: result = left + right; break;
    case Operation::difference: result = left - right; break;
    case Operation::product: result = left * right; break;
    }
    flushModeLeave(saved);
    return result;
}

// a op b as the tick computes it with Flushed, outside any flush mode: a as an
// input sample (read through flushOperand), b as one of the tick's values.
float inCode(Operation operation, float a, float b)
{
    const Flushed left = flushOperand(opaque(a)), right = opaque(b);
    switch (operation) {
    case Operation::sum: return float(left + right);
    case Operation::difference: return float(left - right);
    case Operation::product: return float(left * right);
    }
    return 0;
}

::testing::AssertionResult sameAsTheMode(Operation operation, float a, float b)
{
    const float expected = withTheMode(operation, a, b), actual = inCode(operation, a, b);
    if (bitsOfFloat(expected) == bitsOfFloat(actual) || (std::isnan(expected) && std::isnan(actual)))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << std::hex << "0x" << bitsOfFloat(a) << " op " << static_cast<int>(operation)
                                         << " 0x" << bitsOfFloat(b) << ": the mode gives 0x" << bitsOfFloat(expected)
                                         << ", the code 0x" << bitsOfFloat(actual);
}

TEST(DspFlushedFloat, GivesTheModesBitsAtItsEdges)
{
    struct {
        const char* name;
        Operation operation;
        uint32_t a, b;
    } const cases[] = {
        {"a product that is denormal", Operation::product, 0x00800000, 0x3f000000},
        {"a negative one, as -0", Operation::product, 0x80800000, 0x3f000000},
        {"a product that gradual underflow rounds to 0", Operation::product, 0x00800000, 0x0b000000},
        {"a product of exactly 2^-126", Operation::product, 0x01000000, 0x3f000000},
        {"one just below 2^-126 that x86-64 rounds up to it", Operation::product, 0x00800001, 0x3f7ffffe},
        {"the same, negative", Operation::product, 0x80800001, 0x3f7ffffe},
        {"2^-126 (1 - 2^-24), which both modes flush and gradual underflow rounds up", Operation::product,
         0x00800800, 0x3f7ff000},
        {"a product just above 2^-126 that rounds down to it", Operation::product, 0x00800001, 0x3f7fffff},
        {"a normal product", Operation::product, 0x00c00000, 0x3fc00000},
        {"infinity times zero", Operation::product, 0x7f800000, 0x00000000},
        {"a NaN", Operation::product, 0x7fc00000, 0x00800000},
        {"a denormal difference", Operation::difference, 0x01000000, 0x00c00000},
        {"a negative one, as -0", Operation::difference, 0x00c00000, 0x01000000},
        {"a difference of exactly 2^-126", Operation::difference, 0x01000000, 0x00800000},
        {"an exact cancellation, +0", Operation::difference, 0x00c00000, 0x00c00000},
        {"-0 minus +0", Operation::difference, 0x80000000, 0x00000000},
        {"a denormal sum", Operation::sum, 0x80c00000, 0x01000000},
        {"a denormal input read as zero", Operation::difference, 0x00400000, 0x00000000},
        {"a negative one as -0", Operation::difference, 0x80000001, 0x00000000},
        {"beside a normal value", Operation::difference, 0x00400000, 0x00800000},
        {"a denormal input times a gain", Operation::product, 0x00400000, 0x40000000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(sameAsTheMode(c.operation, floatFromBits(c.a), floatFromBits(c.b)));
    }
}

// Random operands whose results land around 2^-126, where every rounding and
// flushing case lies: products of a value and its reciprocal scaled by
// 2^-126, a few units in the last place either way, and sums of a value and
// nearly its negative. Every sign, and operands of every normal exponent that
// can reach there.
TEST(DspFlushedFloat, GivesTheModesBitsAroundTheSmallestNormal)
{
    uint32_t seed = 7;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed;
    };
    for (int i = 0; i < 200000; ++i) {
        const uint32_t sign = next() & floatSignMask;
        const int32_t exponent = 1 + static_cast<int32_t>(next() % 150);  // biased, 1 to 150
        const float a = floatFromBits(sign | (static_cast<uint32_t>(exponent) << 23) | (next() & 0x7fffffu));
        const float partner = static_cast<float>(0x1p-126 / static_cast<double>(a));
        const float b = floatFromBits(bitsOfFloat(partner) + (next() % 9) - 4);
        if (std::isnormal(b)) {
            EXPECT_TRUE(sameAsTheMode(Operation::product, a, b));
        }
        const float small = floatFromBits((next() % 0x02000000u) | sign);  // below 2^-124, denormals too
        const float near = floatFromBits(bitsOfFloat(small) ^ floatSignMask) + floatFromBits(next() % 0x00a00000u);
        if (std::isnormal(near) || near == 0) {
            EXPECT_TRUE(sameAsTheMode(Operation::sum, small, near));
            EXPECT_TRUE(sameAsTheMode(Operation::difference, small, -near));
        }
        if (::testing::Test::HasFailure())
            return;
    }
}

// One update as the process call makes it, inside the flush mode; not inlined,
// so that the record is read and written inside the mode.
[[gnu::noinline]] void updateWithTheMode(SvfCoeffs& coeffs)
{
    const FlushModeSaved saved = flushModeEnter();
    lv_svf_do_update_coeffs(coeffs, false);
    flushModeLeave(saved);
}

// The premise: only the tick needs the flushing arithmetic. The smoothing steps
// and coefficient updates of every kind of move between the ends of the ranges
// a host can set, at the sample rates hosts use and beyond, give the same bits
// with the flush mode as without it, so none of their operations reads or makes
// a denormal number.
TEST(DspFlushedFloat, NothingButTheTickMeetsADenormal)
{
    struct Targets {
        float cutoff, q;
    };
    const Targets moves[] = {{20.0f, 0.5f}, {20000.0f, 10.0f}, {20.0f, 10.0f}, {20000.0f, 0.5f},
                             {20.0001f, 0.5000001f}, {19999.99f, 9.99999f}};
    const float rates[] = {1000.0f, 8000.0f, 22050.0f, 44100.0f, 48000.0f, 96000.0f, 192000.0f, 384000.0f,
                           768000.0f};
    for (float rate : rates) {
        SCOPED_TRACE(rate);
        SvfCoeffs coeffs;
        std::memset(&coeffs, 0, sizeof coeffs);
        svfDefaults(coeffs);
        svfPrepare(coeffs, opaque(rate));
        svfSnapToInputs(coeffs);
        for (const Targets& from : moves) {
            for (const Targets& to : moves) {
                coeffs.cutoff = from.cutoff;
                coeffs.q = from.q;
                svfSnapToInputs(coeffs);
                coeffs.cutoff = to.cutoff;
                coeffs.q = to.q;
                SvfCoeffs flushed = coeffs;
                // To rest, or as far as the smoothing goes at the highest rates,
                // where Q stops short of 10 and never snaps.
                for (int sample = 0; sample < 100000 && !svfAtRest(coeffs); ++sample) {
                    lv_svf_do_update_coeffs(coeffs, false);
                    updateWithTheMode(flushed);
                }
                ASSERT_EQ(std::memcmp(&coeffs, &flushed, sizeof coeffs), 0)
                    << "from " << from.cutoff << " Hz, Q " << from.q << " to " << to.cutoff << " Hz, Q " << to.q;
            }
        }
    }
}

}  // namespace
