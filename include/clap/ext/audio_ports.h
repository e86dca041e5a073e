// The audio-ports extension: the plug-in's audio inputs and outputs. A plug-in
// without it has none.
#pragma once

#include "clap/base.h"
#include "clap/plugin.h"

extern "C" {

inline constexpr char CLAP_EXT_AUDIO_PORTS[] = "clap.audio-ports";

inline constexpr char CLAP_PORT_MONO[] = "mono";
inline constexpr char CLAP_PORT_STEREO[] = "stereo";

// Port flags. At most one main input and one main output, each at index 0.
inline constexpr uint32_t CLAP_AUDIO_PORT_IS_MAIN = 1u << 0;
inline constexpr uint32_t CLAP_AUDIO_PORT_SUPPORTS_64BITS = 1u << 1;
inline constexpr uint32_t CLAP_AUDIO_PORT_PREFERS_64BITS = 1u << 2;
inline constexpr uint32_t CLAP_AUDIO_PORT_REQUIRES_COMMON_SAMPLE_SIZE = 1u << 3;

struct clap_audio_port_info {
    clap_id id;  // stable; an input and an output may share one
    char name[CLAP_NAME_SIZE];
    uint32_t flags;
    uint32_t channel_count;
    const char* port_type;  // CLAP_PORT_MONO, ...; null or empty: unspecified
    // The port on the other side that may share this one's buffer, or
    // CLAP_INVALID_ID. With a pair the host may pass one buffer as both.
    clap_id in_place_pair;
};
using clap_audio_port_info_t = clap_audio_port_info;

// The host reads the ports while the plug-in is inactive.
struct clap_plugin_audio_ports {
    // [main thread, initialised]
    uint32_t(CLAP_ABI* count)(const clap_plugin_t* plugin, bool is_input);
    // [main thread, initialised]
    // Fills info for the port at index; false for a port that does not exist.
    bool(CLAP_ABI* get)(const clap_plugin_t* plugin, uint32_t index, bool is_input, clap_audio_port_info_t* info);
};
using clap_plugin_audio_ports_t = clap_plugin_audio_ports;

}  // extern "C"

static_assert(sizeof(clap_audio_port_info_t) == 288);
QM_CLAP_AT(clap_audio_port_info_t, name, 4);
QM_CLAP_AT(clap_audio_port_info_t, flags, 260);
QM_CLAP_AT(clap_audio_port_info_t, channel_count, 264);
QM_CLAP_AT(clap_audio_port_info_t, port_type, 272);
QM_CLAP_AT(clap_audio_port_info_t, in_place_pair, 280);
static_assert(sizeof(clap_plugin_audio_ports_t) == 16);
QM_CLAP_AT(clap_plugin_audio_ports_t, get, 8);
