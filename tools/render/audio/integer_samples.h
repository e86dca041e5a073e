// Integer samples, made by the tool from the filtered floats: libsndfile's own
// conversion, with its clipping on, rounds every sample down (half a step low on
// average, a DC offset of -96 dB at 16 bits) in every container but FLAC, so
// the tool hands it integers instead.
//
// A sample x of an output of b bits becomes x * 2^(b-1), the scale at which
// libsndfile reads integers back as floats (so that an integer input that
// nothing changes comes out as it went in), plus the dither's noise, rounded to
// the nearest integer (ties to even) and clipped to -2^(b-1) .. 2^(b-1)-1. A
// sample that lies on an integer already takes no noise: there is no rounding
// error for the noise to spread, and digital silence stays silence.
//
// The page (web/page/integer-samples.js) makes its 16- and 24-bit files with a
// port of this and of Dither, step for step: change them together.
#pragma once

#include <cstddef>
#include <cstdint>

#include "audio/dither.h"

class IntegerSamples {
public:
    // For an output in libsndfile format: active() when its coding stores
    // integers of a width the tool knows (linear PCM, ALAC, DWVW, DPCM), dithered
    // when dither is on and they have 24 bits or fewer.
    IntegerSamples(int format, bool dither);
    bool active() const { return bits > 0; }
    // Converts count samples into out as libsndfile takes integers, in the top
    // bits of 32 (a 16-bit sample times 2^16); returns how many were clipped.
    int64_t convert(const float* in, int32_t* out, size_t count);

private:
    int bits;
    Dither dither;
};
