/*
 * Takes the difference of two generator draws per sample as noise.
 */
#include "audio/dither.h"

// PCG32: small, fast, and random enough for noise.
uint32_t Dither::uniform()
{
    const uint64_t old = state;
    state = old * 6364136223846793005u + 1442695040888963407u;
    const auto xorshifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
    const auto rotation = static_cast<uint32_t>(old >> 59u);
    // The mask turns a shift by 32, undefined for 32 bits, into 0 when rotation is 0.
    return (xorshifted >> rotation) | (xorshifted << ((32u - rotation) & 31u));
}

double Dither::next()
{
    if (!active)
        return 0.0;
    const double first = uniform(), second = uniform();
    return (first - second) / 4294967296.0;
}
