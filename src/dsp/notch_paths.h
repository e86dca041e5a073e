// The ways engineProcess can take a block. They differ only in the width of the
// vectors they compute with and give the same bits; engineProcess takes the
// widest that the processor offers, and the tests run each against the others.
#pragma once

#include <cstdint>

#include "dsp/notch_engine.h"

enum class NotchPath : int32_t {
    portable,  // plain C++, on every processor
    sse2,      // x86-64: the smoothing steps in one SSE2 vector, coefficients four at a time
    avx2,      // x86-64 with AVX2: the same, with coefficients eight at a time
};

// engineProcess along the given path, which must be available (notch_dispatch.h).
void notchProcessWith(NotchPath path, NotchEngine& engine, const float* input, float* output, int32_t count);
