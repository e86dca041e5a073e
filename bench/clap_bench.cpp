// The CLAP process call against the engine alone over the same samples, as
// processor_bench.cpp measures the VST3 one, at the same block sizes and with
// the same signal and parameter targets: without automation, and with one
// parameter value event per block at time 0 that moves the cutoff between two
// values, which the engine baseline gets through engineSetParameter. What the
// call adds is its frame: the flush mode, the two attempts at the lock, the
// port checks and the walk over the host's event list. Before timing, each
// benchmark checks once that the call and the engine give the same output bits
// over the same blocks. Time is reported per_sample.
#include <cstdint>

#include "clap/instance.h"
#include "clap/plugin_factory.h"
#include "host/clap_objects.h"
#include "pair_bench.h"
#include "support/param_ids.h"

namespace {

constexpr uint32_t maxBlock = noiseBlockSize;

// An instance as a host has it once playback runs.
struct Host {
    ClapHost host;
    const clap_plugin_t* plugin;
    NoiseBlock signal;
    float* inputChannels[1];
    float* outputChannels[1];
    clap_audio_buffer_t inputPort = {}, outputPort = {};
    ClapEvents noEvents;
    ClapEvents automation[2];  // one value event at time 0, for each of the two values
    ClapEventSink sink;
    const float automationTargets[2] = {automationPlain(0), automationPlain(1)};
    clap_process_t process = {};

    explicit Host(int32_t frames)
    {
        clapHostInit(host);
        plugin = clapFactory.create_plugin(&clapFactory, &host.host, clapDescriptor.id);
        plugin->init(plugin);
        plugin->activate(plugin, 48000.0, 1, maxBlock);
        plugin->start_processing(plugin);
        inputChannels[0] = signal.input;
        outputChannels[0] = signal.output;
        inputPort.data32 = inputChannels;
        inputPort.channel_count = 1;
        outputPort.data32 = outputChannels;
        outputPort.channel_count = 1;
        clapEventsInit(noEvents);
        for (int which = 0; which < 2; ++which) {
            clapEventsInit(automation[which]);
            clapEventsAddParamValue(automation[which], cutoffId, automationNorm[which], 0);
        }
        clapEventSinkInit(sink);
        process.steady_time = -1;
        process.frames_count = static_cast<uint32_t>(frames);
        process.audio_inputs = &inputPort;
        process.audio_outputs = &outputPort;
        process.audio_inputs_count = 1;
        process.audio_outputs_count = 1;
        process.in_events = &noEvents.list;
        process.out_events = &sink.list;
    }
    ~Host()
    {
        plugin->stop_processing(plugin);
        plugin->deactivate(plugin);
        plugin->destroy(plugin);
    }

    // Block n through the engine alone; when automated, with the cutoff target
    // of block n set first.
    void engineBlock(uint64_t n, bool automated)
    {
        NotchEngine& engine = clapPluginOf(plugin)->core.engine;
        if (automated)
            engineSetParameter(engine, 0, automationTargets[n & 1]);
        engineProcess(engine, signal.input, signal.output, static_cast<int32_t>(process.frames_count));
    }

    // Block n through the process call; when automated, with its one event.
    void processBlock(uint64_t n, bool automated)
    {
        process.in_events = &(automated ? automation[n & 1] : noEvents).list;
        plugin->process(plugin, &process);
    }
};

void clapProcessOnly(benchmark::State& state)
{
    runPair<Host>(state, false, true, false);
}
void clapProcessOnlyHostFlushes(benchmark::State& state)
{
    runPair<Host>(state, false, true);
}
void clapProcessAutomated(benchmark::State& state)
{
    runPair<Host>(state, true, true, false);
}
void clapProcessAutomatedHostFlushes(benchmark::State& state)
{
    runPair<Host>(state, true, true);
}

BENCHMARK(clapProcessOnly)->Apply(blockSizes);
BENCHMARK(clapProcessOnlyHostFlushes)->Apply(blockSizes);
BENCHMARK(clapProcessAutomated)->Apply(blockSizes);
BENCHMARK(clapProcessAutomatedHostFlushes)->Apply(blockSizes);

}  // namespace
