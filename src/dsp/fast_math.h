// Fast approximations of 1/x, floor, sine, cosine and tangent in single precision.
//
// They are part of the filter's numeric behaviour, not stand-ins for exact
// functions: every coefficient is computed with them, so the output depends on
// their exact results, and a more precise sine or tangent would change the sound.
// Each step is one float operation rounded to nearest-even, in the order written
// (built with -ffp-contract=off: no fused multiply-add, no reassociation).
//
// All of them are pure, call nothing and touch no floating-point state, so any
// thread may use them. They are inline because the filter calls them per sample,
// and free of branches, so that a loop over many values runs four at a time.
// Being constexpr, their results can also be checked while compiling.
#pragma once

#include <bit>
#include <cstdint>
#include <type_traits>

// The float whose IEEE-754 pattern is bits: the exact way to write a constant
// that is defined by its bits.
constexpr float floatFromBits(uint32_t bits) { return std::bit_cast<float>(bits); }
constexpr uint32_t bitsOfFloat(float x) { return std::bit_cast<uint32_t>(x); }

inline constexpr uint32_t floatSignMask = 0x80000000u;

// 1/(2*pi): radians to turns.
inline constexpr float turnsPerRadian = floatFromBits(0x3e22f983u);
static_assert(turnsPerRadian == 0.15915494f);

namespace fast_math_detail {

inline constexpr uint32_t reciprocalSeed = 0x7ef0e840u;
// From this biased exponent on, every float is a whole number (127 + 23).
inline constexpr int32_t wholeExponent = 150;

inline constexpr float quarterTurn = floatFromBits(0x3e800000u);
inline constexpr float halfPi = floatFromBits(0x3fc90fdbu);
inline constexpr float sineCubic = floatFromBits(0xbde2cb8fu);
inline constexpr float sineQuadratic = floatFromBits(0xbd6b0ce4u);
static_assert(quarterTurn == 0.25f);
static_assert(halfPi == 1.5707964f);
static_assert(sineCubic == -0.11073982f);
static_assert(sineQuadratic == -0.05738534f);

constexpr bool signBitSet(float x) { return (bitsOfFloat(x) & floatSignMask) != 0; }
constexpr float absolute(float x) { return floatFromBits(bitsOfFloat(x) & ~floatSignMask); }
// A mask of all ones where condition holds, else zero.
constexpr uint32_t allOnesIf(bool condition) { return 0u - static_cast<uint32_t>(condition); }

}  // namespace fast_math_detail

// Approximately 1/x: a bit-pattern seed and exactly two Newton-Raphson steps.
// Mostly a little below 1/x (relative error about -1.2e-5 to +1e-7 for positive
// normal x); the sign carries through; 0 gives +infinity.
constexpr float fastReciprocal(float x)
{
    using namespace fast_math_detail;
    float y = floatFromBits(reciprocalSeed - bitsOfFloat(x));  // modulo 2^32
    y = (y + y) - ((x * y) * y);
    y = (y + y) - ((x * y) * y);
    return y;
}

// The largest whole number not above x: x truncated toward zero, less one where x
// is negative and not whole.
//
// The truncation is x with its fraction bits cleared, so it keeps the sign of x
// (-0.5 gives -0.0). Below 2^23 that is the conversion through int32, which is
// exact there, with the sign put back; from 2^23 on (infinities and NaNs too)
// every float is whole and its own truncation. The choices are made with bit
// masks rather than branches.
//
// That is floor's result for every number (tests/dsp/fast_math_test.cpp holds
// the two to each other, bit for bit). WebAssembly has floor as an instruction,
// for four floats at once too, where the steps above take a dozen vector
// instructions (the conversion through int32 alone a handful in V8), so a
// WebAssembly build takes the instruction.
constexpr float fastFloor(float x)
{
    using namespace fast_math_detail;
#if defined(__wasm__)
    if (!std::is_constant_evaluated())
        return __builtin_floorf(x);
#endif
    const uint32_t bits = bitsOfFloat(x);
    const int32_t exponent = int32_t((bits >> 23) & 0xFFu);
    const uint32_t mayHaveFraction = allOnesIf(exponent < wholeExponent);
    const float inRange = floatFromBits(bits & mayHaveFraction);  // 0 from 2^23 on: no overflow
    const uint32_t converted = bitsOfFloat(static_cast<float>(static_cast<int32_t>(inRange))) | (bits & floatSignMask);
    const float truncated = floatFromBits((converted & mayHaveFraction) | (bits & ~mayHaveFraction));
    // Both x and x - truncated negative: x lies below its truncation.
    const bool negativeWithFraction = (bitsOfFloat(x - truncated) & bits & floatSignMask) != 0;
    return truncated - floatFromBits(bitsOfFloat(1.0f) & allOnesIf(negativeWithFraction));
}

// Approximately sin(2*pi*x), x in turns: the angle folded into a quarter turn and
// a cubic in it. Exact at whole quarter turns; in between up to about 0.011 short
// of the true magnitude.
constexpr float fastSinTurns(float x)
{
    using namespace fast_math_detail;
    const float fraction = x - fastFloor(x);          // [0, 1)
    const float u = (fraction + fraction) - 1.0f;     // [-1, 1)
    const float sign = signBitSet(u) ? 1.0f : -1.0f;  // + in the first half turn
    const float a = absolute(u);
    const float b = absolute((a + a) - 1.0f);
    const float t = halfPi - (b * halfPi);            // folded angle in [0, pi/2]
    const float p = (((t * sineCubic) + sineQuadratic) * (t * t)) + t;
    return p * sign;
}

// Approximately cos(2*pi*x), x in turns: the sine a quarter turn on.
constexpr float fastCosTurns(float x) { return fastSinTurns(x + fast_math_detail::quarterTurn); }

// Approximately tan(x), x in radians, for angles where the cosine is positive
// (there is no guard against a cosine of zero); the filter stays below a quarter
// turn. Within about one percent over the angles the filter uses.
constexpr float fastTan(float x)
{
    const float turns = x * turnsPerRadian;
    const float sine = fastSinTurns(turns);
    const float cosine = fastCosTurns(turns);
    return sine * fastReciprocal(cosine);
}
