// The state-variable filter: two trapezoidal integrators, prewarped with a tangent,
// with smoothed cutoff, Q and prewarp frequency.
//
// Calling order: svfDefaults once; on each activation svfPrepare, svfSnapToInputs,
// svfClearMemory; then per sample lv_svf_do_update_coeffs (force clear) and
// svfTick. The owner may write `cutoff` and `q` between samples; the smoothers
// take the filter there over the following samples. One thread at a time: the
// filter has no lock. The per-sample operations are inline and call nothing.
#pragma once

#include "dsp/fast_math.h"
#include "dsp/smoothing.h"

struct SvfCoeffs {
    SmoothingSettings smoothing;
    float cutoffSmoothed;
    float qSmoothed;
    float prewarpSmoothed;
    float piOverRate;
    float prewarpLimit;     // Hz, upper clamp of the prewarp frequency
    float prewarpRatio;     // tangent of the prewarp angle / clamped prewarp frequency
    float integratorGain;   // g
    float damping;          // k, 1 / qSmoothed
    float gainPlusDamping;  // k + g
    float highpassScale;    // 1 / (1 + g * (g + k))
    float cutoff;           // input: target of cutoffSmoothed, Hz
    float q;                // input: target of qSmoothed
    float prewarpWeight;    // weight of the cutoff in the prewarp target
    float prewarpFrequency;  // fixed part of the prewarp target, Hz
};

struct SvfState {
    float highpassMemory;
    float lowpassMemory;
    float bandpassMemory;
    float previousCutoff;  // cutoffSmoothed after the previous sample's update
};

struct SvfOutputs {
    float lowpass;
    float bandpass;
    float highpass;
};

// Initialisation: smoothing settings and inputs; the rest waits for activation.
void svfDefaults(SvfCoeffs& coeffs);
// Activation: what depends on the sample rate (Hz, not checked).
void svfPrepare(SvfCoeffs& coeffs, float sampleRate);
// Activation: the smoothed values jump to their targets, every coefficient afresh.
void svfSnapToInputs(SvfCoeffs& coeffs);
// Activation: empties the memory.
void svfClearMemory(const SvfCoeffs& coeffs, SvfState& state);

// What the prewarp smoother follows: the cutoff as it comes out of the weighting,
// a few units in the last place off the cutoff for some values.
constexpr float svfPrewarpTarget(const SvfCoeffs& coeffs)
{
    return ((coeffs.cutoff - coeffs.prewarpFrequency) * coeffs.prewarpWeight) + coeffs.prewarpFrequency;
}

// True when every smoothed value sits on its target bit for bit: then an update
// writes nothing, and stays that way until an input changes. A NaN always moves.
constexpr bool svfAtRest(const SvfCoeffs& coeffs)
{
    return coeffs.cutoff == coeffs.cutoffSmoothed && svfPrewarpTarget(coeffs) == coeffs.prewarpSmoothed &&
           coeffs.q == coeffs.qSmoothed;
}

// Ahead of each sample: one smoothing step for whatever moves and the coefficients
// that depend on it; with force, everything. With nothing moving it returns after
// three comparisons and writes no field.
inline void lv_svf_do_update_coeffs(SvfCoeffs& coeffs, bool force)
{
    const float prewarpTarget = svfPrewarpTarget(coeffs);
    const bool cutoffMoves = force || coeffs.cutoff != coeffs.cutoffSmoothed;
    const bool prewarpMoves = force || prewarpTarget != coeffs.prewarpSmoothed;
    const bool qMoves = force || coeffs.q != coeffs.qSmoothed;
    if (!cutoffMoves && !prewarpMoves && !qMoves)
        return;

    if (cutoffMoves)
        coeffs.cutoffSmoothed = smoothRelative(coeffs.smoothing, coeffs.cutoffSmoothed, coeffs.cutoff);
    if (prewarpMoves) {
        coeffs.prewarpSmoothed = smoothRelative(coeffs.smoothing, coeffs.prewarpSmoothed, prewarpTarget);
        // The clamp keeps the angle below a quarter turn; a NaN takes the limit.
        const float w = coeffs.prewarpSmoothed < coeffs.prewarpLimit ? coeffs.prewarpSmoothed : coeffs.prewarpLimit;
        const float tangent = fastTan(coeffs.piOverRate * w);
        coeffs.prewarpRatio = fastReciprocal(w) * tangent;
        coeffs.integratorGain = coeffs.prewarpRatio * coeffs.cutoffSmoothed;
    } else if (cutoffMoves) {
        coeffs.integratorGain = coeffs.cutoffSmoothed * coeffs.prewarpRatio;
    }
    if (qMoves) {
        coeffs.qSmoothed = smoothAbsolute(coeffs.smoothing, coeffs.qSmoothed, coeffs.q);
        coeffs.damping = fastReciprocal(coeffs.qSmoothed);
    }
    coeffs.gainPlusDamping = coeffs.damping + coeffs.integratorGain;
    coeffs.highpassScale = fastReciprocal((coeffs.gainPlusDamping * coeffs.integratorGain) + 1.0f);
}

// One sample through the filter, after the sample's update. Each integrator adds
// the previous input times the previous gain and the current input times the
// current gain, so a gain that changes per sample enters without a jump; the
// highpass line solves highpass = x - k * bandpass - lowpass for this sample.
inline SvfOutputs svfTick(const SvfCoeffs& coeffs, SvfState& state, float x)
{
    const float previousGain = state.previousCutoff * coeffs.prewarpRatio;
    const float bandpassCarry = (previousGain * state.highpassMemory) + state.bandpassMemory;
    const float lowpassCarry = (previousGain * state.bandpassMemory) + state.lowpassMemory;
    const float highpass = ((x - (coeffs.gainPlusDamping * bandpassCarry)) - lowpassCarry) * coeffs.highpassScale;
    const float bandpass = (coeffs.integratorGain * highpass) + bandpassCarry;
    const float lowpass = (coeffs.integratorGain * bandpass) + lowpassCarry;
    state.highpassMemory = highpass;
    state.lowpassMemory = lowpass;
    state.bandpassMemory = bandpass;
    state.previousCutoff = coeffs.cutoffSmoothed;
    return {lowpass, bandpass, highpass};
}
