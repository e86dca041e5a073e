// The notch filter as it is defined, one sample at a time: where a reader starts.
//
// Each sample first takes one smoothing step of the cutoff, the prewarp
// frequency and Q toward their targets, and computes again the coefficients
// that depend on what moved (lv_svf_do_update_coeffs, svf.h); then one tick of
// the two integrators (svfTick) gives its lowpass, bandpass and highpass
// outputs, and the notch is the lowpass plus the highpass, in which the band
// around the cutoff cancels. Every operation is one single-precision rounding,
// in the order written there.
//
// This path is the filter's definition in code, not its fast form: the other
// paths (notch_engine.cpp) compute the same operations on the same values,
// more of them at once, and the tests hold each of them to this one bit for
// bit, in the output and in the engine's record. engineProcess never takes it.
#include "dsp/notch_paths.h"

// Each sample is read before it is written, so input and output may be the same
// buffer.
void notchProcessReference(NotchEngine& engine, const float* input, float* output, int32_t count)
{
    SvfCoeffs& coeffs = engine.filterCoeffs;
    SvfState& state = engine.filterState;
    for (int32_t i = 0; i < count; ++i) {
        lv_svf_do_update_coeffs(coeffs, false);
        const SvfOutputs filtered = svfTick(coeffs, state, input[i]);
        output[i] = notchOutput(filtered);
    }
}
