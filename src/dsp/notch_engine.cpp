// The notch engine: the filter's lowpass plus highpass output, block by block.
#include "dsp/notch_engine.h"

#include <utility>

#include "dsp/notch_dispatch.h"
#include "dsp/notch_paths.h"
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

static int32_t smaller(int32_t a, int32_t b) { return a < b ? a : b; }

// In WebAssembly the tick at rest is bound by how many instructions the
// processor gets through, not by the chain of its operations: each of its
// results passes the flush (flushed_float.h), and V8 keeps each loop's
// bookkeeping and a check of its stack in every iteration. Four ticks an
// iteration leave those once for four samples. Natively the loop stays as the
// compiler makes it.
#if defined(__wasm__)
#define NOTCH_REST_UNROLL _Pragma("clang loop unroll_count(4)")
#else
#define NOTCH_REST_UNROLL
#endif

// While anything moves: the updates come in runs (svf_run.h), three in flight.
// While the ticks of one run are filtered, the coefficients of the next run are
// computed, a group of lanes samples after each group of ticks, and the
// smoothing steps of the run after that are taken, one per tick. The ticks are
// one chain of operations each of which waits for the one before; the work for
// the two later runs depends on none of it and is spread evenly between the
// ticks, so that the processor does it while the ticks wait. Between taking a
// smoothed value and reading it again lies a whole run, so every store has long
// been written when its load comes.
//
// A run is cut short only by the end of the block or by rest, and after either
// no run follows; so no run is longer than the one before it. Returns the number
// of samples filtered, after which everything is at rest (or the block is done).
template <int32_t lanes, class Smoothers>
[[gnu::always_inline]] static inline int32_t notchRuns(SvfCoeffs& coeffs, SvfState& state, const float* input,
                                                       float* output, int32_t count)
{
    Smoothers smoothers(coeffs, svfPrewarpTarget(coeffs));  // the inputs hold still during a block
    SvfRunSmoothing smoothing[2];
    SvfRun runs[2];
    int32_t unclaimed = count;  // samples in no run yet
    for (SvfRunSmoothing& run : smoothing) {
        svfRunSmoothingFill(smoothers, run, smaller(unclaimed, svfRunCapacity));
        unclaimed -= run.length;
    }
    // The sample before the block's first run was ticked in an earlier block.
    smoothing[0].cutoffs[0] = state.previousCutoff;
    for (int32_t first = 0; first < smoothing[0].length; first += lanes)
        svfRunCoefficients<lanes>(coeffs, smoothing[0], runs[0], first);
    // The buffers trade places after each run: the run after next is smoothed
    // into the buffer that the current run's gains were computed from.
    SvfRun* current = &runs[0];
    SvfRun* next = &runs[1];
    SvfRunSmoothing* nextSmoothing = &smoothing[1];
    SvfRunSmoothing* ahead = &smoothing[0];
    int32_t i = 0;
    int32_t length = smoothing[0].length;
    while (length > 0) {
        const int32_t nextLength = nextSmoothing->length;
        int32_t aheadLength = smaller(unclaimed, svfRunCapacity);
        int32_t aheadTaken = 0;
        smoothers.start(*ahead);
        // One sample: its tick and, while the run after next is not complete, a
        // smoothing step for it.
        auto filterSample = [&](int32_t j) SVF_TICK_INLINE {
            output[i] = notchOutput(svfIntegrate(current->at(j), state, input[i]));
            ++i;
            if (aheadTaken < aheadLength) {
                if (smoothers.step(*ahead, aheadTaken))
                    ++aheadTaken;
                else
                    aheadLength = aheadTaken;  // at rest: the run ends here
            }
        };
        for (int32_t first = 0; first < length; first += lanes) {
            if (length - first >= lanes) {
                // A whole group, unrolled: the loop's own bookkeeping would cost
                // a good part of a tick.
#pragma GCC unroll 8
                for (int32_t lane = 0; lane < lanes; ++lane)
                    filterSample(first + lane);
            } else {
                for (int32_t j = first; j < length; ++j)
                    filterSample(j);
            }
            if (nextLength > first)
                svfRunCoefficients<lanes>(coeffs, *nextSmoothing, *next, first);
        }
        ahead->length = aheadTaken;
        unclaimed -= aheadTaken;
        length = nextLength;
        std::swap(current, next);
        std::swap(ahead, nextSmoothing);
    }
    smoothers.finish();
    // What each tick copies at its end: the smoothed cutoff of its update.
    if (i > 0)
        state.previousCutoff = coeffs.cutoffSmoothed;
    return i;
}

// The block through the filter, with the coefficient work of any move computed
// lanes samples at a time and the smoothing steps taken by Smoothers. Always
// inlined, so that each path compiles it for its own instruction set.
template <int32_t lanes, class Smoothers>
[[gnu::always_inline]] static inline void notchBlock(NotchEngine& engine, const float* input, float* output,
                                                     int32_t count)
{
    // The block runs on copies, which stay in registers: a write to output could,
    // as far as the compiler knows, change the engine's fields, and the filter
    // memory would go through memory on every sample.
    SvfCoeffs coeffs = engine.filterCoeffs;
    SvfState state = engine.filterState;
    int32_t i = svfAtRest(coeffs) ? 0 : notchRuns<lanes, Smoothers>(coeffs, state, input, output, count);

    // At rest the update writes nothing, so the rest of the block is the tick
    // alone, and its previous gain is the same for every sample, the first
    // included: the previous cutoff equals the smoothed cutoff bit for bit (every
    // tick copies it, and an activation sets both from the cutoff), and at rest
    // neither changes.
    const SvfTickCoeffs atRest = svfTickCoeffs(coeffs);
    const float previousGain = state.previousCutoff * atRest.prewarpRatio;
    NOTCH_REST_UNROLL
    for (; i < count; ++i)
        output[i] = notchOutput(svfTickWithPreviousGain(atRest, previousGain, state, input[i]));
    engine.filterCoeffs = coeffs;
    engine.filterState = state;
}

// The pipelined paths. Every lane of every path runs the operations of one
// sample in the order the reference (notch_reference.cpp) takes them, with no
// fused multiply-add, so every path gives its bits; they differ in how much they
// do at once.
//
// The portable one is plain C++. It computes the coefficients of a whole run at
// once, in loops the compiler turns into vectors as wide as the target has, and
// takes the smoothing steps value by value.
static void notchBlockPortable(NotchEngine& engine, const float* input, float* output, int32_t count)
{
    notchBlock<svfRunCapacity, SvfSmoothers>(engine, input, output, count);
}

// x86-64 always has SSE2: the three smoothing steps of a sample go in one
// vector, the coefficients four samples at a time, a group after each group of
// ticks; with AVX2 the coefficients go eight at a time, which leaves enough
// room between the ticks for all of the coefficient work.
#if defined(__x86_64__) || defined(_M_X64)
static void notchBlockSse2(NotchEngine& engine, const float* input, float* output, int32_t count)
{
    notchBlock<4, SvfSmoothersSse2>(engine, input, output, count);
}

[[gnu::target("avx2")]] static void notchBlockAvx2(NotchEngine& engine, const float* input, float* output,
                                                  int32_t count)
{
    notchBlock<8, SvfSmoothersSse2>(engine, input, output, count);
}
#endif

// WebAssembly's SIMD128 vectors are four floats wide, like SSE2's; two of them
// for each step of the coefficients give the processor enough work to do while
// the ticks wait.
#if defined(__wasm_simd128__)
static void notchBlockSimd128(NotchEngine& engine, const float* input, float* output, int32_t count)
{
    notchBlock<8, SvfSmoothersSimd128>(engine, input, output, count);
}
#endif

void notchProcessWith(NotchPath path, NotchEngine& engine, const float* input, float* output, int32_t count)
{
    switch (path) {
    case NotchPath::reference:
        notchProcessReference(engine, input, output, count);
        return;
#if defined(__x86_64__) || defined(_M_X64)
    case NotchPath::sse2:
        notchBlockSse2(engine, input, output, count);
        return;
    case NotchPath::avx2:
        notchBlockAvx2(engine, input, output, count);
        return;
#endif
#if defined(__wasm_simd128__)
    case NotchPath::simd128:
        notchBlockSimd128(engine, input, output, count);
        return;
#endif
    default:
        notchBlockPortable(engine, input, output, count);
        return;
    }
}

// Each sample is read before it is written and nothing else is touched between,
// so input and output may be the same buffer. A count of 0 does nothing, not even
// a smoothing step: smoothing advances per filtered sample.
void engineProcess(NotchEngine& engine, const float* input, float* output, int32_t count)
{
    notchProcessWith(notchDispatchedPath(), engine, input, output, count);
}
