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
#include "dsp/flushed_float.h"
#include "dsp/smoothing.h"

struct SvfCoeffs {
    SmoothingSettings smoothing;
    float cutoffSmoothed;
    float qSmoothed;
    float prewarpSmoothed;
    float piOverRate;
    float prewarpLimit;      // Hz, upper clamp of the prewarp frequency
    float prewarpRatio;      // tangent of the prewarp angle / clamped prewarp frequency
    float integratorGain;    // g
    float damping;           // k, 1 / qSmoothed
    float gainPlusDamping;   // k + g
    float highpassScale;     // 1 / (1 + g * (g + k))
    float cutoff;            // input: target of cutoffSmoothed, Hz
    float q;                 // input: target of qSmoothed
    float prewarpWeight;     // weight of the cutoff in the prewarp target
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

// Which smoothed values are off their targets, by exact comparison, so that a NaN
// on either side always moves.
struct SvfMoves {
    bool cutoff;
    bool prewarp;
    bool q;

    constexpr bool any() const { return cutoff || prewarp || q; }
};

constexpr SvfMoves svfMoves(const SvfCoeffs& coeffs, float prewarpTarget)
{
    return {coeffs.cutoff != coeffs.cutoffSmoothed, prewarpTarget != coeffs.prewarpSmoothed,
            coeffs.q != coeffs.qSmoothed};
}

// True when every smoothed value sits on its target bit for bit: then an update
// writes nothing, and it stays so until an input changes.
constexpr bool svfAtRest(const SvfCoeffs& coeffs) { return !svfMoves(coeffs, svfPrewarpTarget(coeffs)).any(); }

// One smoothing step for each value in moves; the snap rule is relative for the
// two frequencies, absolute for Q.
constexpr void svfSmoothingSteps(SvfCoeffs& coeffs, SvfMoves moves, float prewarpTarget)
{
    if (moves.cutoff)
        coeffs.cutoffSmoothed = smoothRelative(coeffs.smoothing, coeffs.cutoffSmoothed, coeffs.cutoff);
    if (moves.prewarp)
        coeffs.prewarpSmoothed = smoothRelative(coeffs.smoothing, coeffs.prewarpSmoothed, prewarpTarget);
    if (moves.q)
        coeffs.qSmoothed = smoothAbsolute(coeffs.smoothing, coeffs.qSmoothed, coeffs.q);
}

// The coefficients are functions of the smoothed values alone (and of what the
// sample rate fixed), so computing one again from an unchanged value gives the
// bits it already has; the update skips that work, it does not change the result.

// tan(pi * w / sampleRate) / w for the prewarp frequency w, clamped so that the
// angle stays below a quarter turn, where the tangent's cosine is positive. A NaN
// takes the clamp.
constexpr float svfPrewarpRatio(const SvfCoeffs& coeffs, float prewarpSmoothed)
{
    const float w = prewarpSmoothed < coeffs.prewarpLimit ? prewarpSmoothed : coeffs.prewarpLimit;
    const float tangent = fastTan(coeffs.piOverRate * w);
    return fastReciprocal(w) * tangent;
}

// 1 / (1 + g * (g + k)), which solves the filter's loop for the highpass output.
constexpr float svfHighpassScale(float gainPlusDamping, float integratorGain)
{
    return fastReciprocal((gainPlusDamping * integratorGain) + 1.0f);
}

// Ahead of each sample: one smoothing step for whatever moves and the coefficients
// that depend on it; with force, everything. With nothing moving it returns after
// three comparisons and writes no field; with only Q moving the tangent is not
// recomputed.
inline void lv_svf_do_update_coeffs(SvfCoeffs& coeffs, bool force)
{
    const float prewarpTarget = svfPrewarpTarget(coeffs);
    const SvfMoves moves = force ? SvfMoves{true, true, true} : svfMoves(coeffs, prewarpTarget);
    if (!moves.any())
        return;

    svfSmoothingSteps(coeffs, moves, prewarpTarget);
    if (moves.prewarp) {
        coeffs.prewarpRatio = svfPrewarpRatio(coeffs, coeffs.prewarpSmoothed);
        coeffs.integratorGain = coeffs.prewarpRatio * coeffs.cutoffSmoothed;
    } else if (moves.cutoff) {
        coeffs.integratorGain = coeffs.cutoffSmoothed * coeffs.prewarpRatio;
    }
    if (moves.q)
        coeffs.damping = fastReciprocal(coeffs.qSmoothed);
    coeffs.gainPlusDamping = coeffs.damping + coeffs.integratorGain;
    coeffs.highpassScale = svfHighpassScale(coeffs.gainPlusDamping, coeffs.integratorGain);
}

// What the tick reads of the coefficients: the ratio and the smoothed cutoff (for
// the previous sample's gain) and the current gains.
struct SvfTickCoeffs {
    float prewarpRatio;
    float integratorGain;
    float gainPlusDamping;
    float highpassScale;
    float cutoffSmoothed;
};

// The gains one sample's tick multiplies with. previousGain is the previous
// sample's smoothed cutoff scaled with the current ratio:
// state.previousCutoff * coeffs.prewarpRatio.
struct SvfTickGains {
    float previousGain;
    float integratorGain;
    float gainPlusDamping;
    float highpassScale;
};

// What the tick computes with. The process call filters with denormal numbers
// flushed to zero: after the input stops, the filter's memory decays through
// the denormal range, and there the flush mode decides the output bits. A
// native build's processor has that mode, so the tick's numbers are plain
// floats. WebAssembly has none: there the tick computes with floats that flush
// in code exactly what x86-64's mode flushes (flushed_float.h), which no other
// operation of the filter needs, since none of them meets a denormal number
// for the targets a host can set (tests/dsp/flushed_float_test.cpp checks it).
//
// The tick with FlushedFloat is too long for WebAssembly's compiler to inline
// by itself into the paths' loops, so there SVF_TICK_INLINE forces it (and the
// loops' own per-sample steps); natively the compiler inlines them already, and
// the mark is left out, so that the native code stays as it is.
#if defined(__wasm__)
using SvfTickFloat = FlushedFloat<FlushTininess::afterRounding>;
// An input sample as the mode reads it.
constexpr SvfTickFloat svfTickInput(float x) { return flushOperand(x); }
#define SVF_TICK_INLINE __attribute__((always_inline))
#else
using SvfTickFloat = float;
constexpr float svfTickInput(float x) { return x; }
#define SVF_TICK_INLINE
#endif

// The integrators of one sample's tick, all of the tick but the copy of the
// smoothed cutoff into previousCutoff. Each integrator adds the previous input
// times the previous gain and the current input times the current gain, so a
// gain that changes per sample enters without a jump; the highpass line solves
// highpass = x - k * bandpass - lowpass for this sample. Every operation has a
// Real operand, so it is the tick's.
SVF_TICK_INLINE inline SvfOutputs svfIntegrate(const SvfTickGains& gains, SvfState& state, float input)
{
    using Real = SvfTickFloat;
    const Real x = svfTickInput(input);
    const Real bandpassCarry = (gains.previousGain * Real(state.highpassMemory)) + state.bandpassMemory;
    const Real lowpassCarry = (gains.previousGain * Real(state.bandpassMemory)) + state.lowpassMemory;
    const Real highpass = ((x - (gains.gainPlusDamping * bandpassCarry)) - lowpassCarry) * gains.highpassScale;
    const Real bandpass = (gains.integratorGain * highpass) + bandpassCarry;
    const Real lowpass = (gains.integratorGain * bandpass) + lowpassCarry;
    state.highpassMemory = float(highpass);
    state.lowpassMemory = float(lowpass);
    state.bandpassMemory = float(bandpass);
    return {float(lowpass), float(bandpass), float(highpass)};
}

// One sample through the filter, after the sample's update, with its previous
// gain given.
SVF_TICK_INLINE inline SvfOutputs svfTickWithPreviousGain(const SvfTickCoeffs& coeffs, float previousGain,
                                                          SvfState& state, float x)
{
    const SvfOutputs outputs =
        svfIntegrate({previousGain, coeffs.integratorGain, coeffs.gainPlusDamping, coeffs.highpassScale}, state, x);
    state.previousCutoff = coeffs.cutoffSmoothed;
    return outputs;
}

inline SvfOutputs svfTick(const SvfTickCoeffs& coeffs, SvfState& state, float x)
{
    return svfTickWithPreviousGain(coeffs, state.previousCutoff * coeffs.prewarpRatio, state, x);
}

inline SvfTickCoeffs svfTickCoeffs(const SvfCoeffs& coeffs)
{
    return {coeffs.prewarpRatio, coeffs.integratorGain, coeffs.gainPlusDamping, coeffs.highpassScale,
            coeffs.cutoffSmoothed};
}

inline SvfOutputs svfTick(const SvfCoeffs& coeffs, SvfState& state, float x)
{
    return svfTick(svfTickCoeffs(coeffs), state, x);
}
