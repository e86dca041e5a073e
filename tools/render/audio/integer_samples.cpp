#include "audio/integer_samples.h"

#include <cmath>

#include "audio/output_format.h"

namespace {

// x rounded to the nearest integer, ties to even, for |x| < 2^51: with 1.5 *
// 2^52 added, a double keeps no bits below the units, and taking it away again
// is exact. Two additions, where std::nearbyint is a call into the maths
// library that saves and restores the floating-point state.
double nearestInteger(double x)
{
    constexpr double shifter = 0x1.8p52;
    return (x + shifter) - shifter;
}

// Beyond this a sample is clipped whatever the noise; below it the rounding
// above holds.
constexpr double farOutside = 0x1p50;

}  // namespace

IntegerSamples::IntegerSamples(int format, bool on) : bits(integerBits(format)), dither(bits, on) {}

int64_t IntegerSamples::convert(const float* in, int32_t* out, size_t count)
{
    const double scale = std::ldexp(1.0, bits - 1);
    const double lowest = -scale, highest = scale - 1.0;
    const int shift = 32 - bits;
    int64_t clipped = 0;
    for (size_t i = 0; i < count; ++i) {
        double v = static_cast<double>(in[i]) * scale;  // exact: a float times a power of two
        const double noise = dither.next();
        if (std::fabs(v) < farOutside && nearestInteger(v) != v)
            v += noise;
        // The integer v rounds to lies outside from half a step beyond the
        // last (ties go to the even neighbour: 2^(b-1) above, -2^(b-1) below).
        if (v >= highest + 0.5) {
            v = highest;
            ++clipped;
        } else if (v < lowest - 0.5) {
            v = lowest;
            ++clipped;
        } else if (v == v) {
            v = nearestInteger(v);
        } else {
            v = 0.0;  // a NaN sample: silence
        }
        out[i] = static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(v)) << shift);
    }
    return clipped;
}
