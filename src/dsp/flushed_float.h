// Single-precision arithmetic that turns denormal numbers into zeros in code, as
// the process call's flush mode does in the processor (realtime/flush_mode.h),
// for a build whose processor has no such mode: WebAssembly, whose arithmetic
// keeps every denormal number. The filter's tick computes with it there
// (SvfTickFloat, svf.h), so that the module gives the native output bits.
//
// What the mode does, operation by operation: a denormal operand reads as a zero
// of its sign, and a result whose magnitude is below 2^-126, the smallest normal
// number, becomes a zero of its sign: of the exact result's, which the rounded
// one keeps even where it rounds to zero. Three cases make that exact:
//
// - A sum or a difference of two floats is a whole multiple of 2^-149, so below
//   2^-126 it is exact: its rounded value says whether it is denormal, and it
//   is never 0 where the exact one is not.
// - A product is rounded: one just below 2^-126 may round up to it. x86-64 asks
//   whether a result is denormal after rounding (to 24 bits, as if the exponent
//   had no floor), so it keeps 2^-126 for an exact product from 2^-126 ×
//   (1 - 2^-25) up; AArch64 asks before rounding and flushes every exact
//   product below 2^-126. Gradual underflow rounds a little more up to 2^-126
//   (from 2^-126 × (1 - 2^-24)), so the rounded product alone cannot say.
// - Sign changes and absolute values are bit operations and flush nothing.
//
// Every function is pure and constexpr, so native tests can hold each of them
// to the processor's own mode.
#pragma once

#include "dsp/fast_math.h"

// Whether a result below 2^-126 is recognised before or after it is rounded.
enum class FlushTininess {
    afterRounding,   // x86-64 (SSE's flush-to-zero)
    beforeRounding,  // AArch64 (FZ)
};

namespace flushed_float_detail {

inline constexpr float smallestNormal = floatFromBits(0x00800000u);  // 2^-126

// In the float domain (no detour through the integer registers), since the
// flushed value is on the tick's chain of operations.
constexpr float magnitude(float x) { return __builtin_fabsf(x); }
constexpr float zeroOfSign(float x) { return __builtin_copysignf(0.0f, x); }

// Whether |x| lies below the positive float whose bits are bound: the bits
// without the sign, compared as an integer. The choice between x and its zero
// is a branch that the processor predicts, so the comparison is not on the
// chain; as an integer it is one instruction fewer there than a float's.
constexpr bool magnitudeBelow(float x, uint32_t bound) { return (bitsOfFloat(x) << 1) < (bound << 1); }

}  // namespace flushed_float_detail

// An operand as the mode reads it: a denormal one as a zero of its sign.
constexpr float flushOperand(float x)
{
    using namespace flushed_float_detail;
    return magnitudeBelow(x, bitsOfFloat(smallestNormal)) ? zeroOfSign(x) : x;
}

// The result of a sum or difference as the mode leaves it (exact below 2^-126).
constexpr float flushSumResult(float sum) { return flushOperand(sum); }

// coefficient × value as the mode computes it, for operands that are not
// denormal.
//
// After rounding (x86-64): the product is kept where, rounded to 24 bits as if
// the exponent had no floor, it is at least 2^-126. The rounded product says
// so itself everywhere but at 2^-126: above it the exact product is above
// 2^-126 too, and below it (a denormal number, or a zero) the exact one lies
// more than 2^-150 below 2^-126, out of reach of that rounding. A product
// that rounds to 2^-126 exactly asks the rounding itself: the coefficient
// times 2^24 (exact) times the value is it, shifted into the normal range, so
// it is at least 2^-102 exactly then. Both choices are branches the processor
// predicts, so nothing but the product is on the chain of ticks. Before
// rounding (AArch64), the exact product decides.
template <FlushTininess tininess>
constexpr float flushedProduct(float coefficient, float value)
{
    using namespace flushed_float_detail;
    const float product = coefficient * value;
    if constexpr (tininess == FlushTininess::afterRounding) {
        if (!magnitudeBelow(product, bitsOfFloat(smallestNormal) + 1)) [[likely]]
            return product;  // above 2^-126, or a NaN
        if (magnitudeBelow(product, bitsOfFloat(smallestNormal)))
            return zeroOfSign(product);
        const float shifted = (coefficient * 0x1p24f) * value;
        return magnitudeBelow(shifted, bitsOfFloat(0x1p-102f)) ? zeroOfSign(product) : product;
    } else {
        const double exact = static_cast<double>(coefficient) * static_cast<double>(value);
        return (exact < 0 ? -exact : exact) < 0x1p-126 ? zeroOfSign(product) : product;
    }
}

// A float that is never denormal, whose +, - and × are the flush mode's. It is
// made from a float that is not denormal (a result of its own operations, a
// coefficient, or an operand through flushOperand), so its operations read no
// denormal operand, and every result it gives is flushed. A product with a
// plain float takes that as the coefficient, whatever its side.
template <FlushTininess tininess>
struct FlushedFloat {
    float value;

    constexpr FlushedFloat(float notDenormal) : value(notDenormal) {}
    constexpr explicit operator float() const { return value; }

    friend constexpr FlushedFloat operator+(FlushedFloat a, FlushedFloat b)
    {
        return flushSumResult(a.value + b.value);
    }
    friend constexpr FlushedFloat operator-(FlushedFloat a, FlushedFloat b)
    {
        return flushSumResult(a.value - b.value);
    }
    friend constexpr FlushedFloat operator*(FlushedFloat a, FlushedFloat b)
    {
        return flushedProduct<tininess>(a.value, b.value);
    }
    friend constexpr FlushedFloat operator*(float coefficient, FlushedFloat b)
    {
        return flushedProduct<tininess>(coefficient, b.value);
    }
    friend constexpr FlushedFloat operator*(FlushedFloat a, float coefficient)
    {
        return flushedProduct<tininess>(coefficient, a.value);
    }
};
