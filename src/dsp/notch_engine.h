// The notch engine the processor drives: one state-variable filter whose lowpass
// and highpass outputs are summed, which removes the band around the cutoff. Free
// of host types; allocates nothing, needs no scratch memory, cannot fail.
//
// The processor calls engineInit once, engineSetSampleRate and engineReset on each
// activation, and engineSetParameter and engineProcess on the audio thread inside
// the process call; never two of them at once, so the engine has no lock.
#pragma once

#include <cstdint>

#include "dsp/svf.h"

struct NotchEngine {
    SvfCoeffs filterCoeffs;
    SvfState filterState;
};

// When the processor is initialised: default settings and inputs.
void engineInit(NotchEngine& engine);
// On activation, before engineReset.
void engineSetSampleRate(NotchEngine& engine, float sampleRate);
// On activation: smoothed values jump to their targets, the memory empties.
void engineReset(NotchEngine& engine);
// Index 0 sets the cutoff target (Hz), 1 the Q target; any other index is ignored.
// The value is stored as it is; the smoothers move toward it from the next sample.
void engineSetParameter(NotchEngine& engine, int64_t index, float value);
// Filters count samples (not negative) from input into output; they may be the
// same buffer. Audio thread: no allocation, no lock, no library call.
void engineProcess(NotchEngine& engine, const float* input, float* output, int32_t count);
