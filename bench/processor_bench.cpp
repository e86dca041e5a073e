// The process call against the engine alone over the same samples, at blocks of
// 1, 32 and 512 samples at 48000 Hz: what the frame costs (the flush mode, two
// intakes with their lock attempts, the gathering, the host's queue calls).
//
// Each pair runs the same signal and the same parameter targets: without
// automation, and with one automation point per block that moves the cutoff
// between two values, which the engine baseline gets through engineSetParameter.
// The engine baselines run with denormals flushed to zero, as inside the call;
// the process call runs on a thread whose mode is clear, as the call finds it
// from most hosts, or (the HostFlushes variants) set already. Time is reported
// per_sample.
#include <cstdint>

#include "bench_support.h"
#include "support/host_doubles.h"
#include "support/param_ids.h"
#include "plugin_creation.h"

namespace {

constexpr int32 maxBlock = noiseBlockSize;
// Two normalised cutoffs a few semitones apart, near 1 kHz.
constexpr ParamValue automationNorm[2] = {0.55, 0.58};

float automationPlain(int which)
{
    const ParameterData& cutoff = parameterInData[0];
    return static_cast<float>(paramRoundClamp(cutoff, paramNormToPlain(cutoff, automationNorm[which])));
}

// A processor as a host has it once playback runs.
struct Host {
    CountingContext context;
    PluginObject* plugin;
    NoiseBlock signal;
    float* inputChannels[1];
    float* outputChannels[1];
    AudioBusBuffers inputBus = {}, outputBus = {};
    ParamChanges noChanges;
    // One queue with one point at offset 0, for each of the two values.
    ParamChanges automation[2];
    ParamQueue queues[2];
    ProcessData data = {};

    explicit Host(int32 samples)
    {
        countingContextInit(context);
        plugin = createPlugin();
        IComponent* c = componentOf(plugin);
        IAudioProcessor* p = audioProcessorOf(plugin);
        c->vtbl->initialize(c, asUnknown(context));
        ProcessSetup setup = {0, kSample32, maxBlock, 48000.0};
        p->vtbl->setupProcessing(p, &setup);
        c->vtbl->activateBus(c, kAudio, kInput, 0, 1);
        c->vtbl->activateBus(c, kAudio, kOutput, 0, 1);
        c->vtbl->setActive(c, 1);
        inputChannels[0] = signal.input;
        outputChannels[0] = signal.output;
        inputBus.numChannels = 1;
        inputBus.channelBuffers32 = inputChannels;
        outputBus.numChannels = 1;
        outputBus.channelBuffers32 = outputChannels;
        paramChangesInit(noChanges);
        for (int which = 0; which < 2; ++which) {
            paramQueueInit(queues[which], cutoffId);
            paramQueueAdd(queues[which], 0, automationNorm[which]);
            paramChangesInit(automation[which]);
            paramChangesAdd(automation[which], &queues[which]);
        }
        data.symbolicSampleSize = kSample32;
        data.numSamples = samples;
        data.numInputs = 1;
        data.numOutputs = 1;
        data.inputs = &inputBus;
        data.outputs = &outputBus;
        data.inputParameterChanges = asChanges(noChanges);
    }
    ~Host()
    {
        IComponent* c = componentOf(plugin);
        c->vtbl->setActive(c, 0);
        c->vtbl->terminate(c);
        c->vtbl->release(c);
    }

    void automate(int which) { data.inputParameterChanges = asChanges(automation[which]); }

    void process()
    {
        IAudioProcessor* p = audioProcessorOf(plugin);
        p->vtbl->process(p, &data);
    }
};

void engineAlone(benchmark::State& state, bool automated)
{
    const auto samples = static_cast<int32>(state.range(0));
    Host host(samples);
    NotchEngine& engine = host.plugin->engine;
    const float targets[2] = {automationPlain(0), automationPlain(1)};
    FlushDenormals flush;
    uint64_t n = 0;
    for (auto _ : state) {
        if (automated)
            engineSetParameter(engine, 0, targets[n++ & 1]);
        engineProcess(engine, host.signal.input, host.signal.output, samples);
        benchmark::DoNotOptimize(host.signal.output);
        benchmark::ClobberMemory();
    }
    reportPerSample(state, samples);
}

// hostFlushes: the host runs its audio thread with FTZ and DAZ set already, so
// the call finds the mode it needs and writes no MXCSR.
void processCall(benchmark::State& state, bool automated, bool hostFlushes = false)
{
    Host host(static_cast<int32>(state.range(0)));
    FlushDenormals flush(hostFlushes);
    uint64_t n = 0;
    for (auto _ : state) {
        if (automated)
            host.automate(static_cast<int>(n++ & 1));
        host.process();
        benchmark::DoNotOptimize(host.signal.output);
        benchmark::ClobberMemory();
    }
    reportPerSample(state, state.range(0));
}

void engineOnly(benchmark::State& state)
{
    engineAlone(state, false);
}
void processOnly(benchmark::State& state)
{
    processCall(state, false);
}
void engineAutomated(benchmark::State& state)
{
    engineAlone(state, true);
}
void processAutomated(benchmark::State& state)
{
    processCall(state, true);
}
void processOnlyHostFlushes(benchmark::State& state)
{
    processCall(state, false, true);
}
void processAutomatedHostFlushes(benchmark::State& state)
{
    processCall(state, true, true);
}

BENCHMARK(engineOnly)->Arg(1)->Arg(32)->Arg(512);
BENCHMARK(processOnly)->Arg(1)->Arg(32)->Arg(512);
BENCHMARK(engineAutomated)->Arg(1)->Arg(32)->Arg(512);
BENCHMARK(processAutomated)->Arg(1)->Arg(32)->Arg(512);
BENCHMARK(processOnlyHostFlushes)->Arg(1)->Arg(32)->Arg(512);
BENCHMARK(processAutomatedHostFlushes)->Arg(1)->Arg(32)->Arg(512);

}  // namespace
