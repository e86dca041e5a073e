// The notch engine: the filter's lowpass plus highpass output, block by block.
#include "dsp/notch_engine.h"

#include "dsp/svf_run.h"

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
static float notchOf(const SvfOutputs& outputs) { return outputs.highpass + outputs.lowpass; }

static int32_t smaller(int32_t a, int32_t b) { return a < b ? a : b; }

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
    const float prewarpTarget = svfPrewarpTarget(coeffs);  // the inputs hold still during a block
    int32_t i = 0;

    // While anything moves, the updates come in runs (svf_run.h). The smoothing
    // steps of the next run are taken while the current one is filtered: the two
    // chains of operations do not depend on each other and so overlap.
    SvfRunSmoothing ahead;
    svfRunSmoothingFill(coeffs, ahead, prewarpTarget, smaller(count, svfRunCapacity));
    while (ahead.length > 0) {
        SvfRun run;
        svfRunCoefficients(coeffs, ahead, run);
        const int32_t length = ahead.length;
        const int32_t nextLength = smaller(count - i - length, svfRunCapacity);
        ahead.clear();
        for (int32_t j = 0; j < length; ++j, ++i) {
            output[i] = notchOf(svfTick(run.at(j), state, input[i]));
            if (ahead.length < nextLength)
                svfRunSmoothingStep(coeffs, ahead, prewarpTarget);
        }
        svfRunSmoothingFill(coeffs, ahead, prewarpTarget, nextLength);
    }

    // At rest the update writes nothing, so the rest of the block is the tick
    // alone. After its first sample the previous cutoff is the current one, so the
    // previous gain holds still too and is computed once.
    const SvfTickCoeffs atRest = svfTickCoeffs(coeffs);
    if (i < count) {
        output[i] = notchOf(svfTick(atRest, state, input[i]));
        ++i;
    }
    const float previousGain = state.previousCutoff * atRest.prewarpRatio;
    for (; i < count; ++i)
        output[i] = notchOf(svfTickWithPreviousGain(atRest, previousGain, state, input[i]));
    engine.filterCoeffs = coeffs;
    engine.filterState = state;
}
