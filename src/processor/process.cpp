// The process call: one block of audio on the host's audio thread, framed by the
// flush mode and by the parameter intake ahead of the block and after it.
//
// The host promises one mono input bus and one mono output bus, but a host can
// pass any bus layout. Whatever it passes, the call reads and writes through no
// null pointer, gathers at most the one channel pointer that each of inputs and
// outputs holds, and runs the engine only on the two channels it gathered in
// this very call. Every output channel that the engine does not write, the
// surplus channels of a wider layout among them, gets silence, so that the host
// never plays back what its buffers held before.
#include "instance/process_frame.h"
#include "processor/param_intake.h"
#include "processor/plugin_object.h"
#include "processor/process.h"

// The channel pointers of buses, bus after bus, channel after channel, into
// slots, up to their capacity. A bus with no channels (or no channel array)
// takes no slot. Returns how many slots were filled.
template <class Sample, int32 capacity>
static int32 gatherChannels(const AudioBusBuffers* buses, int32 numBuses, Sample* (&slots)[capacity])
{
    int32 gathered = 0;
    if (buses == nullptr)
        return 0;
    for (int32 b = 0; b < numBuses && gathered < capacity; ++b) {
        const AudioBusBuffers& bus = buses[b];
        if (bus.numChannels < 1 || bus.channelBuffers32 == nullptr)
            continue;
        for (int32 c = 0; c < bus.numChannels && gathered < capacity; ++c)
            slots[gathered++] = bus.channelBuffers32[c];
    }
    return gathered;
}

// Silence for every output channel from position filtered on, counting channels
// in gathering order.
static void writeSilence(const ProcessData& data, int64 filtered, size_t samples)
{
    if (data.outputs == nullptr)
        return;
    OutputSilence silence{.filtered = static_cast<size_t>(filtered), .frames = samples};
    for (int32 b = 0; b < data.numOutputs; ++b) {
        const AudioBusBuffers& bus = data.outputs[b];
        if (bus.numChannels < 1 || bus.channelBuffers32 == nullptr)
            continue;
        for (int32 c = 0; c < bus.numChannels; ++c)
            silence.next(bus.channelBuffers32[c]);
    }
}

// Filters the first input channel into the first output channel. Returns the
// number of output channels written: 1, or 0 when this call gathered no usable
// input or output channel and the engine did not run.
static int64 filterBlock(PluginObject& plugin, const ProcessData& data, size_t samples)
{
    const int32 ins = gatherChannels(data.inputs, data.numInputs, plugin.inputs);
    const int32 outs = gatherChannels(data.outputs, data.numOutputs, plugin.outputs);
    if (ins == 0 || outs == 0 || plugin.inputs[0] == nullptr || plugin.outputs[0] == nullptr)
        return 0;
    coreFilter(plugin.core, plugin.inputs[0], plugin.outputs[0], static_cast<uint32>(samples));
    return 1;
}

// A call without a ProcessData does nothing. A negative sample count is taken as
// 0: the intake still runs, no sample is touched. The engine's state advances
// only over the samples it filters.
tresult pluginProcess(IAudioProcessor* self, ProcessData* data)
{
    if (data == nullptr)
        return kResultOk;
    PluginObject& plugin = *pluginOf(self);
    const size_t samples = data->numSamples > 0 ? static_cast<size_t>(data->numSamples) : 0;
    const FlushFrame frame;
    processParams(plugin, *data, true);
    const int64 written = plugin.busesActive ? filterBlock(plugin, *data, samples) : 0;
    writeSilence(*data, written, samples);
    processParams(plugin, *data, false);
    return kResultOk;
}
