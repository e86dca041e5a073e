// The process call against the engine alone over the same samples, at blocks of
// 1 to 4096 samples at 48000 Hz: what the frame costs (the flush mode, two
// intakes with their lock attempts, the gathering, the host's queue calls), and
// how the fixed cost of a call spreads over the block.
//
// Each pair runs the same signal and the same parameter targets: without
// automation, and with one automation point per block that moves the cutoff
// between two values, which the engine baseline gets through engineSetParameter.
// Before timing, each benchmark checks once that the two halves of its pair give
// the same output bits over the same blocks. The engine baselines run with
// denormals flushed to zero, as inside the call; the process call runs on a
// thread whose mode is clear, as the call finds it from most hosts, or (the
// HostFlushes variants) set already. Time is reported per_sample.
#include <cstdint>

#include "pair_bench.h"
#include "host/host_context.h"
#include "host/param_changes.h"
#include "support/param_ids.h"
#include "plugin_creation.h"

namespace {

constexpr int32 maxBlock = noiseBlockSize;

// A processor as a host has it once playback runs.
struct Host {
    HostContext context;
    PluginObject* plugin;
    NoiseBlock signal;
    float* inputChannels[1];
    float* outputChannels[1];
    AudioBusBuffers inputBus = {}, outputBus = {};
    HostParamChanges noChanges;
    // One queue with one point at offset 0, for each of the two values.
    HostParamChanges automation[2];
    // The plain cutoffs the two points store, for the engine alone.
    const float automationTargets[2] = {automationPlain(0), automationPlain(1)};
    ProcessData data = {};

    explicit Host(int32 samples)
    {
        hostContextInit(context);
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
        hostChangesInit(noChanges, 0);
        for (int which = 0; which < 2; ++which) {
            hostChangesInit(automation[which], 1);
            hostChangesAddPoint(automation[which], cutoffId, 0, automationNorm[which]);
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

    // Block n through the engine alone; when automated, with the cutoff target
    // of block n set first.
    void engineBlock(uint64_t n, bool automated)
    {
        if (automated)
            engineSetParameter(plugin->core.engine, 0, automationTargets[n & 1]);
        engineProcess(plugin->core.engine, signal.input, signal.output, data.numSamples);
    }

    // Block n through the process call; when automated, with its one point.
    void processBlock(uint64_t n, bool automated)
    {
        data.inputParameterChanges = asChanges(automated ? automation[n & 1] : noChanges);
        IAudioProcessor* p = audioProcessorOf(plugin);
        p->vtbl->process(p, &data);
    }
};

void engineOnly(benchmark::State& state)
{
    runPair<Host>(state, false, false);
}
void processOnly(benchmark::State& state)
{
    runPair<Host>(state, false, true, false);
}
void processOnlyHostFlushes(benchmark::State& state)
{
    runPair<Host>(state, false, true);
}
void engineAutomated(benchmark::State& state)
{
    runPair<Host>(state, true, false);
}
void processAutomated(benchmark::State& state)
{
    runPair<Host>(state, true, true, false);
}
void processAutomatedHostFlushes(benchmark::State& state)
{
    runPair<Host>(state, true, true);
}

BENCHMARK(engineOnly)->Apply(blockSizes);
BENCHMARK(processOnly)->Apply(blockSizes);
BENCHMARK(processOnlyHostFlushes)->Apply(blockSizes);
BENCHMARK(engineAutomated)->Apply(blockSizes);
BENCHMARK(processAutomated)->Apply(blockSizes);
BENCHMARK(processAutomatedHostFlushes)->Apply(blockSizes);

}  // namespace
