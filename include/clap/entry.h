// The way into a CLAP module: the one data symbol clap_entry, which the host
// finds by name, and the plug-in factory it hands out.
#pragma once

#include "clap/base.h"
#include "clap/plugin.h"

extern "C" {

// The type of the exported symbol clap_entry. The host tests clap_version with
// clap_version_is_compatible before it calls anything.
struct clap_plugin_entry {
    clap_version_t clap_version;
    // [any thread, loaded]
    // Before any other call, never concurrently with another call into the
    // module. plugin_path is the .clap file on Linux and Windows, the .clap
    // bundle directory on macOS. True on success, also when the module is
    // initialised already: a wrapper and a host may both call it, and each
    // successful init is matched by one deinit. After false the host calls
    // nothing, not even deinit. Fast, and asks the user nothing.
    bool(CLAP_ABI* init)(const char* plugin_path);
    // [any thread, initialised]
    // Undoes one init; afterwards only init may be called. Never concurrently
    // with another call into the module.
    void(CLAP_ABI* deinit)(void);
    // [any thread, initialised]
    // The factory for factory_id, owned by the module, or null for an id it
    // does not know.
    const void*(CLAP_ABI* get_factory)(const char* factory_id);
};
using clap_plugin_entry_t = clap_plugin_entry;

inline constexpr char CLAP_PLUGIN_FACTORY_ID[] = "clap.plugin-factory";

// The plug-in factory, from the module's init to its deinit.
struct clap_plugin_factory {
    // [any thread, initialised]
    uint32_t(CLAP_ABI* get_plugin_count)(const clap_plugin_factory* factory);
    // [any thread, initialised]
    // The descriptor at index, owned by the module until deinit, or null.
    const clap_plugin_descriptor_t*(CLAP_ABI* get_plugin_descriptor)(const clap_plugin_factory* factory,
                                                                     uint32_t index);
    // [any thread, initialised]
    // A new instance of the plug-in whose id is exactly plugin_id, or null. The
    // plug-in keeps host until destroy returns, and calls none of its functions
    // in here. The caller ends the instance with plugin->destroy(plugin).
    const clap_plugin_t*(CLAP_ABI* create_plugin)(const clap_plugin_factory* factory, const clap_host_t* host,
                                                  const char* plugin_id);
};
using clap_plugin_factory_t = clap_plugin_factory;

}  // extern "C"

static_assert(sizeof(clap_plugin_entry_t) == 40);
QM_CLAP_AT(clap_plugin_entry_t, init, 16);
QM_CLAP_AT(clap_plugin_entry_t, deinit, 24);
QM_CLAP_AT(clap_plugin_entry_t, get_factory, 32);
static_assert(sizeof(clap_plugin_factory_t) == 24);
QM_CLAP_AT(clap_plugin_factory_t, get_plugin_descriptor, 8);
QM_CLAP_AT(clap_plugin_factory_t, create_plugin, 16);
