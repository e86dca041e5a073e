// The audio-ports extension: one mono main input and one mono main output, an
// in-place pair, so a host may pass one buffer as both (the filter reads each
// sample before it writes it). Main thread; constant data.
#include <string.h>

#include "clap/instance.h"
#include "clap/text_fields.h"

namespace {

// Both ports have the id 0; each names the other as its pair.
constexpr clap_id portId = 0;

constexpr clap_audio_port_info_t monoPort(const char* name)
{
    clap_audio_port_info_t info{};
    info.id = portId;
    putText(info.name, 0, name);
    info.flags = CLAP_AUDIO_PORT_IS_MAIN;
    info.channel_count = 1;
    info.port_type = CLAP_PORT_MONO;
    info.in_place_pair = portId;
    return info;
}

// The names of the VST3 buses.
constexpr clap_audio_port_info_t inputPort = monoPort("Input");
constexpr clap_audio_port_info_t outputPort = monoPort("Output");

}  // namespace

// [main thread, initialised]
static uint32_t clapAudioPortsCount(const clap_plugin_t*, bool)
{
    return 1;
}

// [main thread, initialised]
static bool clapAudioPortsGet(const clap_plugin_t*, uint32_t index, bool isInput, clap_audio_port_info_t* info)
{
    if (index != 0 || info == nullptr)
        return false;
    memcpy(info, isInput ? &inputPort : &outputPort, sizeof *info);
    return true;
}

constexpr clap_plugin_audio_ports_t clapAudioPortsTable = {
    .count = clapAudioPortsCount,
    .get = clapAudioPortsGet,
};
