// The filter's per-sample updates taken a run of samples at a time, for the
// stretches in which the smoothers move.
//
// One update is a long chain of dependent operations (two smoothing steps, a
// tangent, three reciprocals) that the tick of the same sample has to wait for.
// A run splits it: first the smoothing steps of every sample in the run, one
// after the other (a short chain); then every sample's coefficients from its own
// smoothed values, where no sample depends on another and the compiler computes
// four at a time. The ticks then read the run. Since each coefficient is a
// function of the smoothed values alone, a run gives every sample, and leaves in
// the record, the bits that one lv_svf_do_update_coeffs per sample gives.
//
// Audio thread: runs live on the caller's stack; no allocation, no call.
#pragma once

#include <cstdint>

#include "dsp/svf.h"

inline constexpr int32_t svfRunCapacity = 16;

// The smoothed values of the samples of a run, and which of them moved at all.
struct SvfRunSmoothing {
    float cutoffSmoothed[svfRunCapacity];
    float prewarpSmoothed[svfRunCapacity];
    float qSmoothed[svfRunCapacity];
    int32_t length = 0;
    bool prewarpMoved = false;
    bool qMoved = false;

    // Empty again, for the next run (the arrays are simply overwritten).
    void clear()
    {
        length = 0;
        prewarpMoved = qMoved = false;
    }
};

// One more sample's smoothing steps, appended to the run (which has room for it).
// Returns false, changing nothing, when nothing moves: the run ends there, and
// since the inputs change only between blocks, nothing moves after it either.
inline bool svfRunSmoothingStep(SvfCoeffs& coeffs, SvfRunSmoothing& run, float prewarpTarget)
{
    const SvfMoves moves = svfMoves(coeffs, prewarpTarget);
    if (!moves.any())
        return false;
    svfSmoothingSteps(coeffs, moves, prewarpTarget);
    run.prewarpMoved = run.prewarpMoved || moves.prewarp;
    run.qMoved = run.qMoved || moves.q;
    run.cutoffSmoothed[run.length] = coeffs.cutoffSmoothed;
    run.prewarpSmoothed[run.length] = coeffs.prewarpSmoothed;
    run.qSmoothed[run.length] = coeffs.qSmoothed;
    ++run.length;
    return true;
}

// Smoothing steps until the run holds length samples or nothing moves.
inline void svfRunSmoothingFill(SvfCoeffs& coeffs, SvfRunSmoothing& run, float prewarpTarget, int32_t length)
{
    while (run.length < length && svfRunSmoothingStep(coeffs, run, prewarpTarget)) {
    }
}

// Each sample's coefficients for the tick, one array per field.
struct SvfRun {
    float prewarpRatio[svfRunCapacity];
    float integratorGain[svfRunCapacity];
    float gainPlusDamping[svfRunCapacity];
    float highpassScale[svfRunCapacity];
    float cutoffSmoothed[svfRunCapacity];

    SvfTickCoeffs at(int32_t i) const
    {
        return {prewarpRatio[i], integratorGain[i], gainPlusDamping[i], highpassScale[i], cutoffSmoothed[i]};
    }
};

// The coefficients of every sample of a smoothed run (at least one sample); leaves
// the record's coefficients as the last sample's update would. What did not move
// in the whole run keeps its value, as in the update: the tangent is the costly
// part. Each loop is free of branches, so that it runs four samples at a time.
inline void svfRunCoefficients(SvfCoeffs& coeffs, const SvfRunSmoothing& smoothing, SvfRun& run)
{
    const int32_t length = smoothing.length;
    for (int32_t i = 0; i < length; ++i)
        run.cutoffSmoothed[i] = smoothing.cutoffSmoothed[i];
    if (smoothing.prewarpMoved) {
        for (int32_t i = 0; i < length; ++i)
            run.prewarpRatio[i] = svfPrewarpRatio(coeffs, smoothing.prewarpSmoothed[i]);
    } else {
        for (int32_t i = 0; i < length; ++i)
            run.prewarpRatio[i] = coeffs.prewarpRatio;
    }
    float damping[svfRunCapacity];
    if (smoothing.qMoved) {
        for (int32_t i = 0; i < length; ++i)
            damping[i] = fastReciprocal(smoothing.qSmoothed[i]);
    } else {
        for (int32_t i = 0; i < length; ++i)
            damping[i] = coeffs.damping;
    }
    for (int32_t i = 0; i < length; ++i) {
        run.integratorGain[i] = run.prewarpRatio[i] * run.cutoffSmoothed[i];
        run.gainPlusDamping[i] = damping[i] + run.integratorGain[i];
        run.highpassScale[i] = svfHighpassScale(run.gainPlusDamping[i], run.integratorGain[i]);
    }

    const int32_t last = length - 1;
    coeffs.prewarpRatio = run.prewarpRatio[last];
    coeffs.integratorGain = run.integratorGain[last];
    coeffs.damping = damping[last];
    coeffs.gainPlusDamping = run.gainPlusDamping[last];
    coeffs.highpassScale = run.highpassScale[last];
}
