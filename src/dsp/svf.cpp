// Setting up the state-variable filter: defaults, sample rate, snap and memory.
// These run at initialisation and activation, never on the audio thread.
#include "dsp/svf.h"

inline constexpr float svfDefaultCutoff = 1000.0f;  // Hz
inline constexpr float svfDefaultQ = 0.5f;
inline constexpr float svfPi = floatFromBits(0x40490fdbu);
static_assert(svfPi == 3.1415927f);
// The prewarp frequency stays at most this share of the sample rate.
inline constexpr float svfPrewarpLimitShare = floatFromBits(0x3eff7ceeu);
static_assert(svfPrewarpLimitShare == 0.499f);

void svfDefaults(SvfCoeffs& coeffs)
{
    coeffs.smoothing.smoothingFrequency = smoothingDefaultFrequency;
    coeffs.smoothing.snapThreshold = smoothingDefaultSnapThreshold;
    coeffs.cutoff = svfDefaultCutoff;
    coeffs.q = svfDefaultQ;
    coeffs.prewarpWeight = 1.0f;
    coeffs.prewarpFrequency = svfDefaultCutoff;
}

void svfPrepare(SvfCoeffs& coeffs, float sampleRate)
{
    smoothingPrepare(coeffs.smoothing, sampleRate);
    coeffs.piOverRate = svfPi / sampleRate;  // the filter's one division
    coeffs.prewarpLimit = sampleRate * svfPrewarpLimitShare;
}

void svfSnapToInputs(SvfCoeffs& coeffs)
{
    coeffs.cutoffSmoothed = coeffs.cutoff;
    coeffs.qSmoothed = coeffs.q;
    coeffs.prewarpSmoothed = svfPrewarpTarget(coeffs);
    lv_svf_do_update_coeffs(coeffs, true);
}

void svfClearMemory(const SvfCoeffs& coeffs, SvfState& state)
{
    state.highpassMemory = 0.0f;
    state.lowpassMemory = 0.0f;
    state.bandpassMemory = 0.0f;
    state.previousCutoff = coeffs.cutoff;
}
