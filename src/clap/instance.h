// The CLAP plug-in: one heap record per instance, behind the clap_plugin_t the
// host holds, and the extensions it offers (parameters, state, audio ports,
// latency), each a constant table of functions over the same record.
//
// The factory has the record made by clapPluginCreate; init sets every field
// the other operations read. The host drives it on two threads: the main thread
// (init, activation, the extensions) and the audio thread (processing); the only
// fields both touch are the core's exchanged values, guarded by its syncLock
// (instance/exchange.h has the protocol).
#pragma once

#include <cstddef>

#include "clap/ext/audio_ports.h"
#include "clap/ext/latency.h"
#include "clap/ext/params.h"
#include "clap/ext/state.h"
#include "clap/plugin.h"
#include "instance/core.h"
#include "quillmere/record.h"

struct ClapPlugin {
    // What the host holds, copied from clapPluginTable: the descriptor and the
    // instance's slots. Its address is the record's start.
    clap_plugin_t plugin;
    // The host of create_plugin, valid until destroy; kept, never called: the
    // plug-in needs nothing of the host.
    const clap_host_t* host;
    // The engine and the values. paramValues belong to the side that processes
    // (the audio thread, or the main thread while inactive).
    InstanceCore core;
    // Where the host has the instance in its lifecycle: init, activate and
    // deactivate on the main thread, start and stop on the audio thread, never
    // two at once.
    uint8_t initialised;
    uint8_t active;
    uint8_t processing;
};

// The instance's slots (instance.cpp) and the extensions, each in its own file.
extern const clap_plugin_t clapPluginTable;
extern const clap_plugin_params_t clapParamsTable;
extern const clap_plugin_state_t clapStateTable;
extern const clap_plugin_audio_ports_t clapAudioPortsTable;
extern const clap_plugin_latency_t clapLatencyTable;

// The process slot (process.cpp).
clap_process_status clapProcess(const clap_plugin_t* self, const clap_process_t* process);

// A new record from the C heap, zeroed, with the slots and the host in place;
// null when the heap has no room.
const clap_plugin_t* clapPluginCreate(const clap_host_t* host);

// From the pointer the host calls with back to its record. The host holds the
// instance as const; the record behind it is the plug-in's own to change.
inline ClapPlugin* clapPluginOf(const clap_plugin_t* plugin)
{
    return recordOf<ClapPlugin>(const_cast<clap_plugin_t*>(plugin), offsetof(ClapPlugin, plugin));
}
