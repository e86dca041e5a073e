// What the benchmarks of a binding's process call share (processor_bench.cpp,
// clap_bench.cpp): the two cutoff targets of the automated pairs, the check
// that the call and the engine alone give the same output bits, and the timed
// half of a pair.
//
// A Host is an instance as a host has it once playback runs, for blocks of a
// given number of samples, with a NoiseBlock `signal` and two calls that run
// block n: engineBlock(n, automated), the engine alone (with the cutoff target
// of block n set first when automated), and processBlock(n, automated), the
// process call (with block n's one change at its start when automated).
#pragma once

#include <cstdint>
#include <cstring>

#include "bench_support.h"
#include "params/parameters.h"

// Two normalised cutoffs a few semitones apart, near 1 kHz.
inline constexpr double automationNorm[2] = {0.55, 0.58};

// The plain cutoff an automation value stores, for the engine alone.
inline float automationPlain(int which)
{
    const ParameterData& cutoff = parameterInData[0];
    return static_cast<float>(paramRoundClamp(cutoff, paramNormToPlain(cutoff, automationNorm[which])));
}

// Both halves of a pair over blocksChecked blocks from a fresh activation: the
// same output bits, block after block.
inline constexpr uint64_t blocksChecked = 64;

template <class Host>
bool pairAgrees(int32_t samples, bool automated)
{
    Host engineSide(samples), processSide(samples);
    FlushDenormals flush;
    for (uint64_t n = 0; n < blocksChecked; ++n) {
        engineSide.engineBlock(n, automated);
        processSide.processBlock(n, automated);
        if (std::memcmp(engineSide.signal.output, processSide.signal.output, sizeof(float) * samples) != 0)
            return false;
    }
    return true;
}

// One half of a pair, timed. flushing: the thread runs with FTZ and DAZ set, as
// the engine alone must run to run as inside the call, and as a host may run its
// audio thread already, so that the call finds the mode it needs and writes no
// MXCSR.
template <class Host>
void runPair(benchmark::State& state, bool automated, bool throughProcess, bool flushing = true)
{
    const auto samples = static_cast<int32_t>(state.range(0));
    if (!pairAgrees<Host>(samples, automated)) {
        state.SkipWithError("the engine and the process call give different output");
        return;
    }
    Host host(samples);
    FlushDenormals flush(flushing);
    uint64_t n = 0;
    for (auto _ : state) {
        if (throughProcess)
            host.processBlock(n++, automated);
        else
            host.engineBlock(n++, automated);
        benchmark::DoNotOptimize(host.signal.output);
        benchmark::ClobberMemory();
    }
    reportPerSample(state, samples);
}

// The block sizes of every pair: a call's fixed cost and its growth with the
// block.
inline void blockSizes(benchmark::internal::Benchmark* benchmark)
{
    for (int64_t samples : {1, 8, 32, 128, 512, 4096})
        benchmark->Arg(samples);
}
