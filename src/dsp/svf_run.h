// The filter's per-sample updates taken a run of samples at a time, for the
// stretches in which the smoothers move.
//
// One update is a long chain of dependent operations (two smoothing steps, a
// tangent, three reciprocals) that the tick of the same sample has to wait for.
// A run splits it: first the smoothing steps of every sample in the run, one
// after the other (a short chain: SvfRunSmoothing, filled by the smoothers);
// then every sample's gains for its tick from its own smoothed values, where no
// sample depends on another, so that a group of samples is computed at once, one
// sample in each lane of a vector (SvfRun, svfRunCoefficients). The ticks then
// read the run. Since each coefficient is a function of the smoothed values
// alone, a run gives every sample, and leaves in the record, the bits that one
// lv_svf_do_update_coeffs per sample gives.
//
// Audio thread: runs live on the caller's stack; no allocation, no call.
#pragma once

#include <cstdint>

#include "dsp/svf.h"

#if defined(__x86_64__) || defined(_M_X64)
#include <emmintrin.h>
#endif
#if defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

inline constexpr int32_t svfRunCapacity = 16;

// The smoothed values of the samples of a run, and which of them moved at all.
struct SvfRunSmoothing {
    // cutoffs[i + 1] is the smoothed cutoff of sample i; cutoffs[0] that of the
    // sample before the run, which each sample's previous gain needs too.
    float cutoffs[svfRunCapacity + 1];
    float prewarpSmoothed[svfRunCapacity];
    float qSmoothed[svfRunCapacity];
    int32_t length = 0;
    // Whether the prewarp frequency and Q move in the run. A value that moves
    // moves from the run's first sample on, until it snaps, since its target
    // holds still for the whole block: so what moves ahead of the first sample
    // is what moves in the run.
    bool prewarpMoved = false;
    bool qMoved = false;

    // Empty again, for a run that starts with these moves after a sample whose
    // smoothed cutoff is cutoffBefore (the arrays are simply overwritten).
    void start(SvfMoves moves, float cutoffBefore)
    {
        length = 0;
        prewarpMoved = moves.prewarp;
        qMoved = moves.q;
        cutoffs[0] = cutoffBefore;
    }

    void set(int32_t i, float cutoff, float prewarp, float q)
    {
        cutoffs[i + 1] = cutoff;
        prewarpSmoothed[i] = prewarp;
        qSmoothed[i] = q;
    }
};

// The smoothing steps of the three values, one sample at a time, as the update
// takes them (svfMoves, svfSmoothingSteps).
class SvfSmoothers {
public:
    SvfSmoothers(SvfCoeffs& record, float target) : coeffs(record), prewarpTarget(target) {}

    // A run that starts after the steps taken so far.
    void start(SvfRunSmoothing& run) const { run.start(svfMoves(coeffs, prewarpTarget), coeffs.cutoffSmoothed); }

    // The steps of sample i of the run. Returns false, changing nothing, when
    // nothing moves: the run ends there, and since the inputs change only
    // between blocks, nothing moves after it either.
    bool step(SvfRunSmoothing& run, int32_t i)
    {
        const SvfMoves moves = svfMoves(coeffs, prewarpTarget);
        if (!moves.any())
            return false;
        svfSmoothingSteps(coeffs, moves, prewarpTarget);
        run.set(i, coeffs.cutoffSmoothed, coeffs.prewarpSmoothed, coeffs.qSmoothed);
        return true;
    }

    // The smoothed values are in the record all along.
    void finish() {}

private:
    SvfCoeffs& coeffs;
    const float prewarpTarget;
};

// The same steps with the three values in the lanes of one 128-bit vector
// (cutoff, prewarp frequency, Q, and a fourth lane that never moves): every
// lane takes the operations of its value's step (smoothingStep and the snap of
// smoothRelative or smoothAbsolute) in the same order, so each gives the same
// bits, and one instruction does the work of three. The snap distances are
// fixed for the block, since the targets are: relative, (snapThresholdSquared
// × target) × target, for the two frequencies; absolute for Q.
//
// Which lanes move is kept rather than compared anew before every step: a step
// that does not snap never lands on the target (a step that lands on it is
// within every snap distance), so a lane stops moving only when it snaps.
//
// Lanes is an instruction set's vector of four floats and the operations on it
// (Sse2Lanes, Simd128Lanes below): lanewise +, - and ×, comparisons that give
// all ones or zeros per lane (a NaN unequal to everything and in no order), a
// bitwise and and select, the comparison's sign bits as the bits of an int, one
// lane as a float.
template <class Lanes>
class SvfSmoothersVector {
    using Vector = typename Lanes::Vector;

public:
    SvfSmoothersVector(SvfCoeffs& record, float prewarpTarget)
        : coeffs(record),
          smoothed(Lanes::make(record.cutoffSmoothed, record.prewarpSmoothed, record.qSmoothed, 0.0f)),
          target(Lanes::make(record.cutoff, prewarpTarget, record.q, 0.0f)),
          snapDistance(Lanes::make((record.smoothing.snapThresholdSquared * record.cutoff) * record.cutoff,
                                   (record.smoothing.snapThresholdSquared * prewarpTarget) * prewarpTarget,
                                   record.smoothing.snapThresholdSquared, 0.0f)),
          smoothingCoeff(Lanes::splat(record.smoothing.smoothingCoeff)),
          moves(Lanes::notEqual(target, smoothed))  // a NaN on either side moves
    {
    }

    void start(SvfRunSmoothing& run) const
    {
        const int moving = Lanes::signBits(moves);
        run.start({(moving & 1) != 0, (moving & 2) != 0, (moving & 4) != 0}, Lanes::template lane<0>(smoothed));
    }

    bool step(SvfRunSmoothing& run, int32_t i)
    {
        if (Lanes::signBits(moves) == 0)
            return false;
        // smoothingStep: ((state - target) × smoothingCoeff) + target
        const Vector next = Lanes::add(Lanes::multiply(Lanes::subtract(smoothed, target), smoothingCoeff), target);
        const Vector distance = Lanes::subtract(next, target);
        const Vector snaps =
            Lanes::both(Lanes::lessOrEqual(Lanes::multiply(distance, distance), snapDistance), moves);
        if (Lanes::signBits(snaps) == 0) [[likely]] {
            smoothed = Lanes::select(moves, next, smoothed);
        } else {
            smoothed = Lanes::select(moves, Lanes::select(snaps, target, next), smoothed);
            moves = Lanes::notEqual(target, smoothed);
        }
        run.set(i, Lanes::template lane<0>(smoothed), Lanes::template lane<1>(smoothed),
                Lanes::template lane<2>(smoothed));
        return true;
    }

    // The smoothed values back into the record.
    void finish()
    {
        coeffs.cutoffSmoothed = Lanes::template lane<0>(smoothed);
        coeffs.prewarpSmoothed = Lanes::template lane<1>(smoothed);
        coeffs.qSmoothed = Lanes::template lane<2>(smoothed);
    }

private:
    SvfCoeffs& coeffs;
    Vector smoothed;  // cutoffSmoothed, prewarpSmoothed, qSmoothed, 0
    const Vector target;
    const Vector snapDistance;
    const Vector smoothingCoeff;
    Vector moves;
};

#if defined(__x86_64__) || defined(_M_X64)
// x86-64's SSE2, which every x86-64 processor has.
struct Sse2Lanes {
    using Vector = __m128;
    static Vector make(float a, float b, float c, float d) { return _mm_setr_ps(a, b, c, d); }
    static Vector splat(float a) { return _mm_set1_ps(a); }
    static Vector add(Vector a, Vector b) { return _mm_add_ps(a, b); }
    static Vector subtract(Vector a, Vector b) { return _mm_sub_ps(a, b); }
    static Vector multiply(Vector a, Vector b) { return _mm_mul_ps(a, b); }
    static Vector notEqual(Vector a, Vector b) { return _mm_cmpneq_ps(a, b); }
    static Vector lessOrEqual(Vector a, Vector b) { return _mm_cmple_ps(a, b); }
    static Vector both(Vector a, Vector b) { return _mm_and_ps(a, b); }
    static Vector select(Vector mask, Vector ifSet, Vector ifClear)
    {
        return _mm_or_ps(_mm_and_ps(mask, ifSet), _mm_andnot_ps(mask, ifClear));
    }
    static int signBits(Vector v) { return _mm_movemask_ps(v); }
    template <int index>
    static float lane(Vector v)
    {
        return _mm_cvtss_f32(_mm_shuffle_ps(v, v, _MM_SHUFFLE(index, index, index, index)));
    }
};
using SvfSmoothersSse2 = SvfSmoothersVector<Sse2Lanes>;
#endif

#if defined(__wasm_simd128__)
// WebAssembly's SIMD128.
struct Simd128Lanes {
    using Vector = v128_t;
    static Vector make(float a, float b, float c, float d) { return wasm_f32x4_make(a, b, c, d); }
    static Vector splat(float a) { return wasm_f32x4_splat(a); }
    static Vector add(Vector a, Vector b) { return wasm_f32x4_add(a, b); }
    static Vector subtract(Vector a, Vector b) { return wasm_f32x4_sub(a, b); }
    static Vector multiply(Vector a, Vector b) { return wasm_f32x4_mul(a, b); }
    static Vector notEqual(Vector a, Vector b) { return wasm_f32x4_ne(a, b); }
    static Vector lessOrEqual(Vector a, Vector b) { return wasm_f32x4_le(a, b); }
    static Vector both(Vector a, Vector b) { return wasm_v128_and(a, b); }
    static Vector select(Vector mask, Vector ifSet, Vector ifClear)
    {
        return wasm_v128_bitselect(ifSet, ifClear, mask);
    }
    static int signBits(Vector v) { return static_cast<int>(wasm_i32x4_bitmask(v)); }
    template <int index>
    static float lane(Vector v)
    {
        return wasm_f32x4_extract_lane(v, index);
    }
};
using SvfSmoothersSimd128 = SvfSmoothersVector<Simd128Lanes>;
#endif

// A run of at most length samples: steps until it holds them or nothing moves.
template <class Smoothers>
inline void svfRunSmoothingFill(Smoothers& smoothers, SvfRunSmoothing& run, int32_t length)
{
    smoothers.start(run);
    while (run.length < length && smoothers.step(run, run.length))
        ++run.length;
}

// Each sample's gains for the tick, one array per field.
struct SvfRun {
    float previousGain[svfRunCapacity];
    float integratorGain[svfRunCapacity];
    float gainPlusDamping[svfRunCapacity];
    float highpassScale[svfRunCapacity];

    SvfTickGains at(int32_t i) const { return {previousGain[i], integratorGain[i], gainPlusDamping[i], highpassScale[i]}; }
};

// Lanes past the run's end repeat its last sample, so that a group of lanes
// that reaches past the end computes nothing the run does not.
inline void svfRunRepeatLast(SvfRunSmoothing& run, int32_t end)
{
    const int32_t last = run.length - 1;
    for (int32_t i = run.length; i < end; ++i) {
        run.cutoffs[i + 1] = run.cutoffs[last + 1];
        run.prewarpSmoothed[i] = run.prewarpSmoothed[last];
        run.qSmoothed[i] = run.qSmoothed[last];
    }
}

// The gains of samples first to first + lanes - 1 of a smoothed run, one vector
// lane each (lanes divides svfRunCapacity, and the run holds sample first).
// Leaves the record's coefficients as the update of the group's last sample
// would. What did not move in the whole run keeps its value, as in the update:
// the tangent is the costly part.
//
// Each sample's previous gain is computed here with the rest, rather than in its
// tick, as the same product of the same two values: the previous sample's
// smoothed cutoff and this sample's ratio.
//
// Each loop runs over local arrays of a fixed length, which the compiler turns
// into one vector operation per step. It is always inlined, so that it is
// compiled for the vector width of the function that calls it.
template <int32_t lanes>
[[gnu::always_inline]] inline void svfRunCoefficients(SvfCoeffs& coeffs, SvfRunSmoothing& smoothing, SvfRun& run,
                                                      int32_t first)
{
    const int32_t end = first + lanes;
    const int32_t last = (smoothing.length < end ? smoothing.length : end) - 1 - first;  // lane of the last sample
    if (smoothing.length < end)
        svfRunRepeatLast(smoothing, end);
    const SvfCoeffs settings = coeffs;  // a copy that no store below can change
    float cutoffSmoothed[lanes], previousCutoffs[lanes], prewarpRatio[lanes], damping[lanes];
    for (int32_t lane = 0; lane < lanes; ++lane) {
        previousCutoffs[lane] = smoothing.cutoffs[first + lane];
        cutoffSmoothed[lane] = smoothing.cutoffs[first + lane + 1];
    }
    if (smoothing.prewarpMoved) {
        float prewarpSmoothed[lanes];
        for (int32_t lane = 0; lane < lanes; ++lane)
            prewarpSmoothed[lane] = smoothing.prewarpSmoothed[first + lane];
        for (int32_t lane = 0; lane < lanes; ++lane)
            prewarpRatio[lane] = svfPrewarpRatio(settings, prewarpSmoothed[lane]);
    } else {
        for (int32_t lane = 0; lane < lanes; ++lane)
            prewarpRatio[lane] = settings.prewarpRatio;
    }
    if (smoothing.qMoved) {
        float qSmoothed[lanes];
        for (int32_t lane = 0; lane < lanes; ++lane)
            qSmoothed[lane] = smoothing.qSmoothed[first + lane];
        for (int32_t lane = 0; lane < lanes; ++lane)
            damping[lane] = fastReciprocal(qSmoothed[lane]);
    } else {
        for (int32_t lane = 0; lane < lanes; ++lane)
            damping[lane] = settings.damping;
    }
    float previousGain[lanes], integratorGain[lanes], gainPlusDamping[lanes], highpassScale[lanes];
    for (int32_t lane = 0; lane < lanes; ++lane) {
        previousGain[lane] = previousCutoffs[lane] * prewarpRatio[lane];
        integratorGain[lane] = prewarpRatio[lane] * cutoffSmoothed[lane];
        gainPlusDamping[lane] = damping[lane] + integratorGain[lane];
        highpassScale[lane] = svfHighpassScale(gainPlusDamping[lane], integratorGain[lane]);
    }
    for (int32_t lane = 0; lane < lanes; ++lane) {
        run.previousGain[first + lane] = previousGain[lane];
        run.integratorGain[first + lane] = integratorGain[lane];
        run.gainPlusDamping[first + lane] = gainPlusDamping[lane];
        run.highpassScale[first + lane] = highpassScale[lane];
    }

    coeffs.prewarpRatio = prewarpRatio[last];
    coeffs.integratorGain = integratorGain[last];
    coeffs.damping = damping[last];
    coeffs.gainPlusDamping = gainPlusDamping[last];
    coeffs.highpassScale = highpassScale[last];
}
