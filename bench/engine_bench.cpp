// The notch engine per sample at 48000 Hz in blocks of 512, against the bound of
// its own recurrence and against a textbook biquad notch.
//
// Every benchmark runs with denormals flushed to zero, as the process call does,
// and reports the time per_sample.
#include <cmath>
#include <cstdint>
#include <numbers>

#include "bench_support.h"
#include "dsp/notch_engine.h"

namespace {

constexpr float sampleRate = 48000.0f;
constexpr int32_t blockSize = 512;

NotchEngine activeEngine()
{
    NotchEngine engine;
    engineInit(engine);
    engineSetParameter(engine, 0, 1000.0f);
    engineSetParameter(engine, 1, 0.5f);
    engineSetSampleRate(engine, sampleRate);
    engineReset(engine);
    return engine;
}

// Runs the engine block after block; before each block, change(engine, n) may
// set new targets.
template <class Change>
void runEngine(benchmark::State& state, Change change)
{
    FlushDenormals flush;
    NoiseBlock block;
    NotchEngine engine = activeEngine();
    uint64_t n = 0;
    for (auto _ : state) {
        change(engine, n++);
        engineProcess(engine, block.input, block.output, blockSize);
        benchmark::DoNotOptimize(block.output);
        benchmark::ClobberMemory();
    }
    reportPerSample(state, blockSize);
}

// 1. Nothing moves: three comparisons and the tick per sample.
void engineSteadyState(benchmark::State& state)
{
    runEngine(state, [](NotchEngine&, uint64_t) {});
}

// 2. The cutoff target jumps between 500 and 5000 Hz every block, too far to
// snap within 512 samples: both frequency smoothers and the tangent run on
// every sample.
void engineCutoffSweep(benchmark::State& state)
{
    runEngine(state, [](NotchEngine& engine, uint64_t n) { engineSetParameter(engine, 0, n % 2 ? 500.0f : 5000.0f); });
}

// 3. The Q target jumps between 0.5 and 10 every block: the Q smoother and two
// reciprocals per sample, no tangent.
void engineQMove(benchmark::State& state)
{
    runEngine(state, [](NotchEngine& engine, uint64_t n) { engineSetParameter(engine, 1, n % 2 ? 0.5f : 10.0f); });
}

// 4. The floor: the tick's arithmetic, operation for operation, with every
// coefficient and the memory in local floats that stay in registers, and nothing
// checked or stored but the output: the latency of the filter's recurrence.
void tickFloor(benchmark::State& state)
{
    FlushDenormals flush;
    NoiseBlock block;
    const SvfCoeffs coeffs = activeEngine().filterCoeffs;
    const float previousGain = coeffs.cutoffSmoothed * coeffs.prewarpRatio;  // fixed at rest
    const float gainPlusDamping = coeffs.gainPlusDamping;
    const float highpassScale = coeffs.highpassScale;
    const float gain = coeffs.integratorGain;
    float highpass = 0, bandpass = 0, lowpass = 0;
    for (auto _ : state) {
        for (int32_t i = 0; i < blockSize; ++i) {
            const float bandpassCarry = (previousGain * highpass) + bandpass;
            const float lowpassCarry = (previousGain * bandpass) + lowpass;
            highpass = ((block.input[i] - (gainPlusDamping * bandpassCarry)) - lowpassCarry) * highpassScale;
            bandpass = (gain * highpass) + bandpassCarry;
            lowpass = (gain * bandpass) + lowpassCarry;
            block.output[i] = highpass + lowpass;
        }
        benchmark::DoNotOptimize(block.output);
        benchmark::ClobberMemory();
    }
    reportPerSample(state, blockSize);
}

// 5. The peer: a textbook biquad notch in transposed direct form II, with the
// cookbook coefficients for a centre frequency and Q.
struct Biquad {
    float b0, b1, b2, a1, a2;  // normalised by a0
    float s1 = 0, s2 = 0;

    void design(float frequency, float q)
    {
        const float w0 = 2.0f * std::numbers::pi_v<float> * frequency / sampleRate;
        const float cosine = std::cos(w0);
        const float alpha = std::sin(w0) / (2.0f * q);
        const float a0 = 1.0f + alpha;
        b0 = 1.0f / a0;
        b1 = -2.0f * cosine / a0;
        b2 = b0;
        a1 = b1;
        a2 = (1.0f - alpha) / a0;
    }

    float tick(float x)
    {
        const float y = b0 * x + s1;
        s1 = b1 * x - a1 * y + s2;
        s2 = b2 * x - a2 * y;
        return y;
    }
};

void biquadFixed(benchmark::State& state)
{
    FlushDenormals flush;
    NoiseBlock block;
    Biquad biquad;
    biquad.design(1000.0f, 0.5f);
    for (auto _ : state) {
        for (int32_t i = 0; i < blockSize; ++i)
            block.output[i] = biquad.tick(block.input[i]);
        benchmark::DoNotOptimize(block.output);
        benchmark::ClobberMemory();
    }
    reportPerSample(state, blockSize);
}

// The same biquad with a modulated cutoff, as a plug-in might do it: a one-pole
// smoothed frequency, the same jumps as in 2., and the coefficients recomputed
// from the maths library's sin and cos on every sample.
void biquadModulated(benchmark::State& state)
{
    FlushDenormals flush;
    NoiseBlock block;
    Biquad biquad;
    const float pole = 0.99584156f;
    float frequency = 1000.0f;
    uint64_t n = 0;
    for (auto _ : state) {
        const float target = n++ % 2 ? 500.0f : 5000.0f;
        for (int32_t i = 0; i < blockSize; ++i) {
            frequency = (frequency - target) * pole + target;
            biquad.design(frequency, 0.5f);
            block.output[i] = biquad.tick(block.input[i]);
        }
        benchmark::DoNotOptimize(block.output);
        benchmark::ClobberMemory();
    }
    reportPerSample(state, blockSize);
}

BENCHMARK(engineSteadyState);
BENCHMARK(engineCutoffSweep);
BENCHMARK(engineQMove);
BENCHMARK(tickFloor);
BENCHMARK(biquadFixed);
BENCHMARK(biquadModulated);

}  // namespace
