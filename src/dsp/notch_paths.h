// The ways engineProcess can take a block. The reference states the filter one
// sample at a time; the others are pipelined: they differ only in the width of
// the vectors they compute with, and each gives the reference's bits. engineProcess
// takes the widest pipelined path that the processor offers, and the tests hold
// every path to the reference.
#pragma once

#include <cstdint>

#include "dsp/notch_engine.h"
#include "dsp/svf.h"

enum class NotchPath : int32_t {
    reference,  // one update and one tick per sample, as the filter is defined (notch_reference.cpp)
    portable,   // plain C++, on every processor
    sse2,       // x86-64: the smoothing steps in one SSE2 vector, coefficients four at a time
    avx2,       // x86-64 with AVX2: the same, with coefficients eight at a time
    simd128,    // WebAssembly with SIMD128: the smoothing steps in one vector, coefficients eight at a time
};

// engineProcess along the given path, which must be available (notch_dispatch.h).
void notchProcessWith(NotchPath path, NotchEngine& engine, const float* input, float* output, int32_t count);

// The reference path.
void notchProcessReference(NotchEngine& engine, const float* input, float* output, int32_t count);

// What every path makes of one sample's filter outputs: the notch, lowpass plus
// highpass, summed as written (not x - k * bandpass), with the tick's numbers.
inline float notchOutput(const SvfOutputs& outputs)
{
    return float(SvfTickFloat(outputs.highpass) + outputs.lowpass);
}
