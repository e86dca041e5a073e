#include "audio/integer_samples.h"

#include <cmath>

#include "audio/output_format.h"

IntegerSamples::IntegerSamples(int format, bool on) : bits(integerBits(format)), dither(bits, on) {}

int64_t IntegerSamples::convert(const float* in, int32_t* out, size_t count)
{
    const double scale = std::ldexp(1.0, bits - 1);
    const double lowest = -scale, highest = scale - 1.0;
    const int shift = 32 - bits;
    int64_t clipped = 0;
    for (size_t i = 0; i < count; ++i) {
        const double exact = static_cast<double>(in[i]) * scale;  // exact: a float times a power of two
        const double noise = dither.next();
        double v = exact == std::nearbyint(exact) ? exact : std::nearbyint(exact + noise);
        if (v < lowest || v > highest) {
            v = v < lowest ? lowest : highest;
            ++clipped;
        } else if (v != v) {
            v = 0.0;  // a NaN sample: silence
        }
        out[i] = static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(v)) << shift);
    }
    return clipped;
}
