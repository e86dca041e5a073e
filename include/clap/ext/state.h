// The state extension: the plug-in's whole state as one blob, saved into and
// loaded from the host's streams.
#pragma once

#include "clap/plugin.h"
#include "clap/stream.h"

extern "C" {

inline constexpr char CLAP_EXT_STATE[] = "clap.state";

// The same state gives the same bytes.
struct clap_plugin_state {
    // [main thread, initialised]
    // Writes the complete state; true on success.
    bool(CLAP_ABI* save)(const clap_plugin_t* plugin, const clap_ostream_t* stream);
    // [main thread, initialised]
    // Restores a state save wrote; false for empty or corrupt data, which
    // leaves the plug-in as it was.
    bool(CLAP_ABI* load)(const clap_plugin_t* plugin, const clap_istream_t* stream);
};
using clap_plugin_state_t = clap_plugin_state;

}  // extern "C"

static_assert(sizeof(clap_plugin_state_t) == 16);
QM_CLAP_AT(clap_plugin_state_t, load, 8);
