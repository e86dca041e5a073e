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
//   product below 2^-126. Where the rounded product is ±2^-126, the exact one
//   decides: in double precision, where the product of two floats is exact.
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

constexpr float magnitude(float x) { return floatFromBits(bitsOfFloat(x) & ~floatSignMask); }
constexpr float zeroOfSign(float x) { return floatFromBits(bitsOfFloat(x) & floatSignMask); }
// Below 2^-126 in magnitude, zeros included; false for infinities and NaNs.
constexpr bool belowSmallestNormal(float x) { return magnitude(x) < smallestNormal; }

// The smallest exact magnitude of a product that the mode keeps as 2^-126.
template <FlushTininess tininess>
inline constexpr double smallestKeptProduct = tininess == FlushTininess::afterRounding ? 0x1p-126 * (1.0 - 0x1p-25)
                                                                                        : 0x1p-126;

}  // namespace flushed_float_detail

// An operand as the mode reads it: a denormal one as a zero of its sign.
constexpr float flushOperand(float x)
{
    using namespace flushed_float_detail;
    return belowSmallestNormal(x) ? zeroOfSign(x) : x;
}

// The result of a sum or difference as the mode leaves it (exact below 2^-126).
constexpr float flushSumResult(float sum) { return flushOperand(sum); }

// a × b as the mode computes it, for operands that are not denormal.
template <FlushTininess tininess>
constexpr float flushedProduct(float a, float b)
{
    using namespace flushed_float_detail;
    const float product = a * b;
    if (!(magnitude(product) <= smallestNormal))
        return product;  // normal, infinite or NaN
    if (magnitude(product) == smallestNormal) {
        const double exact = static_cast<double>(a) * static_cast<double>(b);
        if ((exact < 0 ? -exact : exact) >= smallestKeptProduct<tininess>)
            return product;
    }
    return zeroOfSign(product);
}

// A float that is never denormal, whose +, - and × are the flush mode's. It is
// made from a float that is not denormal (a result of its own operations, a
// coefficient, or an operand through flushOperand), so its operations read no
// denormal operand, and every result it gives is flushed.
template <FlushTininess tininess>
struct FlushedFloat {
    float value;

    constexpr FlushedFloat(float notDenormal) : value(notDenormal) {}
    constexpr explicit operator float() const { return value; }

    friend constexpr FlushedFloat operator+(FlushedFloat a, FlushedFloat b) { return flushSumResult(a.value + b.value); }
    friend constexpr FlushedFloat operator-(FlushedFloat a, FlushedFloat b) { return flushSumResult(a.value - b.value); }
    friend constexpr FlushedFloat operator*(FlushedFloat a, FlushedFloat b)
    {
        return flushedProduct<tininess>(a.value, b.value);
    }
};
