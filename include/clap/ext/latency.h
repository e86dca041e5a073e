// The latency extension: how many samples late the output comes.
#pragma once

#include "clap/plugin.h"

extern "C" {

inline constexpr char CLAP_EXT_LATENCY[] = "clap.latency";

struct clap_plugin_latency {
    // [main thread, activating or active]
    // In samples; fixed until the next activate.
    uint32_t(CLAP_ABI* get)(const clap_plugin_t* plugin);
};
using clap_plugin_latency_t = clap_plugin_latency;

}  // extern "C"

static_assert(sizeof(clap_plugin_latency_t) == 8);
