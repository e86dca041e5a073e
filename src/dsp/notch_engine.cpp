// The notch engine: the filter's lowpass plus highpass output, block by block.
#include "dsp/notch_engine.h"

// Engine parameter indices, as the parameter table's rows give them.
constexpr int64_t engineCutoffIndex = 0;
constexpr int64_t engineQIndex = 1;

void engineInit(NotchEngine& engine) { svfDefaults(engine.filterCoeffs); }

void engineSetSampleRate(NotchEngine& engine, float sampleRate) { svfPrepare(engine.filterCoeffs, sampleRate); }

void engineReset(NotchEngine& engine)
{
    svfSnapToInputs(engine.filterCoeffs);
    svfClearMemory(engine.filterCoeffs, engine.filterState);
}

// Stored as given: the intake has already clamped it, and a NaN is let through.
void engineSetParameter(NotchEngine& engine, int64_t index, float value)
{
    if (index == engineCutoffIndex)
        engine.filterCoeffs.cutoff = value;
    else if (index == engineQIndex)
        engine.filterCoeffs.q = value;
}

// The notch: lowpass plus highpass, summed as written (not x - k * bandpass).
static float notchSample(const SvfCoeffs& coeffs, SvfState& state, float x)
{
    const SvfOutputs outputs = svfTick(coeffs, state, x);
    return outputs.highpass + outputs.lowpass;
}

// Each sample is read before it is written and nothing else is touched between,
// so input and output may be the same buffer. A count of 0 does nothing, not even
// a smoothing step: smoothing advances per filtered sample.
void engineProcess(NotchEngine& engine, const float* input, float* output, int32_t count)
{
    // The block runs on copies, which stay in registers: a write to output could,
    // as far as the compiler knows, change the engine's fields, and the filter
    // memory would go through memory on every sample.
    SvfCoeffs coeffs = engine.filterCoeffs;
    SvfState state = engine.filterState;
    int32_t i = 0;
    // While anything moves, each sample takes its smoothing step and update.
    for (; i < count && !svfAtRest(coeffs); ++i) {
        lv_svf_do_update_coeffs(coeffs, false);
        output[i] = notchSample(coeffs, state, input[i]);
    }
    // At rest the update writes nothing, and the inputs change only between
    // calls, so the rest of the block is the tick alone.
    for (; i < count; ++i)
        output[i] = notchSample(coeffs, state, input[i]);
    engine.filterCoeffs = coeffs;
    engine.filterState = state;
}
