// The process call: one block on the audio thread, framed by the flush mode as
// the VST3 process call is, with each parameter change applied at its sample.
//
// The events come sorted by time. The block is filtered up to an event's time,
// the change is taken, and filtering goes on from there, so a change in the
// middle of a block sounds exactly as if the host had split the block there,
// and a change at time 0 exactly as the VST3 plug-in's change at the start of
// its block. Events the plug-in does not take split nothing.
//
// The host promises the declared ports (one mono input, one mono output, which
// may share a buffer), but a host can pass anything. Whatever it passes, the
// call reads and writes through no null pointer, filters only the first
// channel of the first port in each direction, and writes silence to every
// other output channel, so that the host never plays back what its buffers held
// before.
#include "clap/instance.h"
#include "clap/param_events.h"
#include "instance/exchange.h"
#include "instance/process_frame.h"

namespace {

// The channels the block is filtered between; null where the host gave none.
struct Channels {
    const float* input;
    float* output;

    bool usable() const { return input != nullptr && output != nullptr; }
};

template <class Port>
float* firstChannel(Port* ports, uint32_t count)
{
    if (ports == nullptr || count == 0 || ports[0].channel_count == 0 || ports[0].data32 == nullptr)
        return nullptr;
    return ports[0].data32[0];
}

Channels channelsOf(const clap_process_t& process)
{
    return {firstChannel(process.audio_inputs, process.audio_inputs_count),
            firstChannel(process.audio_outputs, process.audio_outputs_count)};
}

// Frames from up to end; the two channels may be one buffer.
void filter(ClapPlugin& plugin, const Channels& channels, uint32_t from, uint32_t end)
{
    if (end > from && channels.usable())
        coreFilter(plugin.core, channels.input + from, channels.output + from, end - from);
}

// The block, split at the parameter changes. An event's time is held to the
// block, from the last change on: one past the end takes effect from the next
// block, one out of order where the last one did.
void filterBlock(ClapPlugin& plugin, const clap_process_t& process, const Channels& channels)
{
    coreTrySettle(plugin.core);
    const uint32_t frames = process.frames_count;
    uint32_t done = 0;
    const uint32_t events = eventCount(process.in_events);
    for (uint32_t index = 0; index < events; ++index) {
        const clap_event_param_value_t* event = paramValueAt(process.in_events, index);
        if (event == nullptr)
            continue;
        const uint32_t time = event->header.time;
        const uint32_t at = time < done ? done : time > frames ? frames : time;
        filter(plugin, channels, done, at);
        takeParamValue(plugin, *event);
        done = at;
    }
    filter(plugin, channels, done, frames);
    coreTrySettle(plugin.core);
}

// Every output channel but the one filtered gets silence; no output claims to
// be constant.
void silenceTheRest(const clap_process_t& process, const Channels& channels)
{
    if (process.audio_outputs == nullptr)
        return;
    OutputSilence silence{.filtered = channels.usable() ? 1u : 0u, .frames = process.frames_count};
    for (uint32_t p = 0; p < process.audio_outputs_count; ++p) {
        clap_audio_buffer_t& port = process.audio_outputs[p];
        port.constant_mask = 0;
        if (port.data32 == nullptr)
            continue;
        for (uint32_t c = 0; c < port.channel_count; ++c)
            silence.next(port.data32[c]);
    }
}

}  // namespace

// [audio thread, processing]
// A block the plug-in cannot filter (no input or no
// output channel) is reported as an error, with silence where the host gave
// room for it; its parameter changes are taken all the same. frames_count 0
// only takes the changes. Never waits, never allocates.
clap_process_status clapProcess(const clap_plugin_t* self, const clap_process_t* process)
{
    ClapPlugin& plugin = *clapPluginOf(self);
    if (!plugin.processing || process == nullptr || process->frames_count > INT32_MAX)
        return CLAP_PROCESS_ERROR;
    const Channels channels = channelsOf(*process);
    const FlushFrame frame;
    filterBlock(plugin, *process, channels);
    silenceTheRest(*process, channels);
    return channels.usable() || process->frames_count == 0 ? CLAP_PROCESS_CONTINUE : CLAP_PROCESS_ERROR;
}
