#include "audio/dither.h"

#include "audio/output_format.h"

Dither::Dither(int format, bool on)
{
    const int bits = integerBits(format);
    // libsndfile writes a float x as the integer nearest x * (2^(bits-1) - 1).
    if (on && bits > 0 && bits <= 24)
        step = 1.0 / static_cast<double>((int64_t{1} << (bits - 1)) - 1);
}

// PCG32: small, fast, and random enough for noise.
uint32_t Dither::next()
{
    const uint64_t old = state;
    state = old * 6364136223846793005u + 1442695040888963407u;
    const auto xorshifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
    const auto rotation = static_cast<uint32_t>(old >> 59u);
    return (xorshifted >> rotation) | (xorshifted << ((32u - rotation) & 31u));
}

void Dither::apply(float* samples, size_t count)
{
    if (!active())
        return;
    // The difference of two uniform values: triangular, from one step below to
    // one step above.
    const double scale = step / 4294967296.0;
    for (size_t i = 0; i < count; ++i) {
        const double noise = (static_cast<double>(next()) - static_cast<double>(next())) * scale;
        samples[i] = static_cast<float>(samples[i] + noise);
    }
}
