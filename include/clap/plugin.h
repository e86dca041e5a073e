// The plug-in as a host sees it: its descriptor, the instance record the host
// calls, and the host record the plug-in may call back.
//
// Every slot carries its contract on a line of its own above it, in brackets:
// the thread it is called on and the state it may be called in,
// [main thread, initialised, not active]. "Main thread" is the instance's main
// thread, one fixed thread for its whole life; "audio thread" is the
// audio-thread role, held by one thread at a time, where nothing may allocate,
// lock, wait or call the system; "any thread" is any, also at once.
// "initialised" lies between a successful init and destroy, "active" between
// activate and deactivate, "processing" between start_processing and
// stop_processing. The plug-in's own operations in src/ carry the same tags.
#pragma once

#include "clap/base.h"
#include "clap/process.h"

extern "C" {

// What the factory says of one plug-in. Every string is UTF-8; the optional
// ones may be empty. The module owns it until deinit.
struct clap_plugin_descriptor {
    clap_version_t clap_version;
    const char* id;    // required: unique and stable, reverse-DNS by convention
    const char* name;  // required
    const char* vendor;
    const char* url;
    const char* manual_url;
    const char* support_url;
    const char* version;
    const char* description;  // one line
    // Keywords (CLAP_PLUGIN_FEATURE_...), ended by a null pointer; never null
    // itself.
    const char* const* features;
};
using clap_plugin_descriptor_t = clap_plugin_descriptor;

// Feature keywords this plug-in names: a main category, a sub-category and the
// audio capability.
inline constexpr char CLAP_PLUGIN_FEATURE_AUDIO_EFFECT[] = "audio-effect";
inline constexpr char CLAP_PLUGIN_FEATURE_FILTER[] = "filter";
inline constexpr char CLAP_PLUGIN_FEATURE_MONO[] = "mono";

struct clap_host;

// One instance. The plug-in allocates it in create_plugin and frees it in
// destroy; the host never writes it.
struct clap_plugin {
    const clap_plugin_descriptor_t* desc;  // the factory's descriptor for this id
    void* plugin_data;                     // the plug-in's own; the host never touches it

    // [main thread, created]
    // Once, right after creation. True: initialised and inactive. False: the
    // host destroys the instance.
    bool(CLAP_ABI* init)(const clap_plugin* plugin);
    // [main thread, not active]
    // Frees the instance.
    void(CLAP_ABI* destroy)(const clap_plugin* plugin);
    // [main thread, initialised, not active]
    // Prepares for processing at sample_rate, with every later block between
    // min_frames_count and max_frames_count frames (within 1 to INT32_MAX).
    // True: active.
    bool(CLAP_ABI* activate)(const clap_plugin* plugin, double sample_rate, uint32_t min_frames_count,
                             uint32_t max_frames_count);
    // [main thread, active]
    void(CLAP_ABI* deactivate)(const clap_plugin* plugin);
    // [audio thread, active, not processing]
    // Before a run of process calls.
    bool(CLAP_ABI* start_processing)(const clap_plugin* plugin);
    // [audio thread, processing]
    // Ends the run of process calls.
    void(CLAP_ABI* stop_processing)(const clap_plugin* plugin);
    // [audio thread, active]
    // Clears the DSP memory; parameter values stay.
    void(CLAP_ABI* reset)(const clap_plugin* plugin);
    // [audio thread, processing]
    // One block; every pointer reachable from process is valid until the call
    // returns.
    clap_process_status(CLAP_ABI* process)(const clap_plugin* plugin, const clap_process_t* process);
    // [any thread, initialised]
    // The extension record for id, owned by the plug-in until destroy, or null
    // for an id it does not offer.
    const void*(CLAP_ABI* get_extension)(const clap_plugin* plugin, const char* id);
    // [main thread, initialised]
    // The host's answer to request_callback.
    void(CLAP_ABI* on_main_thread)(const clap_plugin* plugin);
};
using clap_plugin_t = clap_plugin;

// The host, as the plug-in sees it; valid from create_plugin until destroy
// returns. The plug-in calls none of it inside create_plugin, and no host
// extension before init.
struct clap_host {
    clap_version_t clap_version;
    void* host_data;  // the host's own
    const char* name;     // required
    const char* vendor;   // optional
    const char* url;      // optional
    const char* version;  // required
    // [any thread, initialised]
    // From the plug-in's init on: the host's extension record, or null.
    const void*(CLAP_ABI* get_extension)(const clap_host* host, const char* extension_id);
    // [any thread, initialised]
    // Asks for a deactivate and activate cycle when the host is ready.
    void(CLAP_ABI* request_restart)(const clap_host* host);
    // [any thread, initialised]
    // Asks the host to make the plug-in active and processing again.
    void(CLAP_ABI* request_process)(const clap_host* host);
    // [any thread, initialised]
    // Asks for on_main_thread soon.
    void(CLAP_ABI* request_callback)(const clap_host* host);
};
using clap_host_t = clap_host;

}  // extern "C"

static_assert(sizeof(clap_plugin_descriptor_t) == 88);
QM_CLAP_AT(clap_plugin_descriptor_t, id, 16);
QM_CLAP_AT(clap_plugin_descriptor_t, name, 24);
QM_CLAP_AT(clap_plugin_descriptor_t, vendor, 32);
QM_CLAP_AT(clap_plugin_descriptor_t, url, 40);
QM_CLAP_AT(clap_plugin_descriptor_t, manual_url, 48);
QM_CLAP_AT(clap_plugin_descriptor_t, support_url, 56);
QM_CLAP_AT(clap_plugin_descriptor_t, version, 64);
QM_CLAP_AT(clap_plugin_descriptor_t, description, 72);
QM_CLAP_AT(clap_plugin_descriptor_t, features, 80);
static_assert(sizeof(clap_plugin_t) == 96);
QM_CLAP_AT(clap_plugin_t, plugin_data, 8);
QM_CLAP_AT(clap_plugin_t, init, 16);
QM_CLAP_AT(clap_plugin_t, destroy, 24);
QM_CLAP_AT(clap_plugin_t, activate, 32);
QM_CLAP_AT(clap_plugin_t, deactivate, 40);
QM_CLAP_AT(clap_plugin_t, start_processing, 48);
QM_CLAP_AT(clap_plugin_t, stop_processing, 56);
QM_CLAP_AT(clap_plugin_t, reset, 64);
QM_CLAP_AT(clap_plugin_t, process, 72);
QM_CLAP_AT(clap_plugin_t, get_extension, 80);
QM_CLAP_AT(clap_plugin_t, on_main_thread, 88);
static_assert(sizeof(clap_host_t) == 88);
QM_CLAP_AT(clap_host_t, host_data, 16);
QM_CLAP_AT(clap_host_t, name, 24);
QM_CLAP_AT(clap_host_t, vendor, 32);
QM_CLAP_AT(clap_host_t, url, 40);
QM_CLAP_AT(clap_host_t, version, 48);
QM_CLAP_AT(clap_host_t, get_extension, 56);
QM_CLAP_AT(clap_host_t, request_restart, 64);
QM_CLAP_AT(clap_host_t, request_process, 72);
QM_CLAP_AT(clap_host_t, request_callback, 80);
