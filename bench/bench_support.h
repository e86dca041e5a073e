// What the benchmarks share: blocks of noise as audio input, the time per sample
// as the counter they report, and denormals flushed as the process call flushes
// them.
#pragma once

#include <benchmark/benchmark.h>
#include <xmmintrin.h>

#include <cstdint>

// The longest block of the benchmarks.
inline constexpr int32_t noiseBlockSize = 4096;

// Noise in [-1, 1) as input, the same in every run, and room for the output.
struct NoiseBlock {
    float input[noiseBlockSize];
    float output[noiseBlockSize];

    NoiseBlock()
    {
        uint32_t seed = 1;
        for (float& sample : input) {
            seed = seed * 1664525u + 1013904223u;
            sample = static_cast<float>(static_cast<int32_t>(seed) >> 8) * 0x1p-23f;
        }
    }
};

// Reports per_sample: the time per sample, at samples samples an iteration.
inline void reportPerSample(benchmark::State& state, int64_t samples)
{
    state.counters["per_sample"] = benchmark::Counter(static_cast<double>(state.iterations()) * static_cast<double>(samples),
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Flush-to-zero and denormals-are-zero (unless told not to) for the object's
// lifetime; the mode as it was afterwards.
class FlushDenormals {
public:
    explicit FlushDenormals(bool flush = true) : saved(_mm_getcsr())
    {
        if (flush)
            _mm_setcsr(saved | 0x8040);
    }
    ~FlushDenormals() { _mm_setcsr(saved); }
    FlushDenormals(const FlushDenormals&) = delete;
    FlushDenormals& operator=(const FlushDenormals&) = delete;

private:
    unsigned saved;
};
