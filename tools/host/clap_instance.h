// One instance of a CLAP audio effect as a host drives it, with one mono input
// and one mono output of 32-bit samples: created through the factory and
// initialised, its parameters and state reached through their extensions,
// activated and processing, run block by block with the parameter events the
// host gathered for each block, and taken down in the order the standard
// gives.
//
// This host is its own main and audio thread: every operation runs on the
// thread that drives the instance, and an instance is never moved once made
// (the plug-in keeps a pointer to its host record).
#pragma once

#include <string>
#include <vector>

#include "clap/ext/params.h"
#include "clap/ext/state.h"
#include "host/clap_module.h"
#include "host/clap_objects.h"

struct ClapInstance {
    ClapInstance() = default;
    ClapInstance(const ClapInstance&) = delete;
    ClapInstance& operator=(const ClapInstance&) = delete;

    ClapHost host{};
    const clap_plugin_t* plugin = nullptr;
    bool initialised = false;  // init said yes
    const clap_plugin_params_t* params = nullptr;
    const clap_plugin_state_t* state = nullptr;
    // The events for the next block or flush, and where the plug-in's own go.
    ClapEvents events{};
    ClapEventSink sink{};
    bool active = false;
    bool processing = false;
    int64_t steadyTime = 0;
};

// Creates and initialises the plug-in id of module and checks that it has the
// parameters and state extensions and one mono input and output. False, with
// the reason in error, when a step fails; the instance is then taken down.
bool clapInstanceCreate(ClapInstance& instance, const ClapModule& module, const std::string& id,
                        std::string& error);
// Stops processing, deactivates and destroys, whatever step it got to.
void clapInstanceDestroy(ClapInstance& instance);

// Activates at sampleRate for blocks of 1 to maxBlock frames, and starts
// processing.
bool clapInstanceActivate(ClapInstance& instance, double sampleRate, uint32_t maxBlock, std::string& error);
// Stops processing and deactivates, then activates and starts again at the same
// rate: the plug-in starts afresh, from the values it holds.
bool clapInstanceRestart(ClapInstance& instance, double sampleRate, uint32_t maxBlock, std::string& error);

// A parameter value event for the next block (or flush), at frame time of it.
// The value is the plug-in's own (for quillmere, the normalised value).
void clapInstanceSetParameter(ClapInstance& instance, clap_id id, double value, uint32_t time = 0);
// One block of count frames from input into output (which may be the same
// buffer) with the events gathered since the last block or flush; the events
// are then emptied. Both pointers may be null for count 0.
clap_process_status clapInstanceProcess(ClapInstance& instance, const float* input, float* output, uint32_t count);
// The gathered events through the parameters' flush, outside any block
// (active and not processing, or inactive); the events are then emptied.
void clapInstanceFlush(ClapInstance& instance);

// The value get_value reports, or NaN when the plug-in refuses.
double clapInstanceValue(ClapInstance& instance, clap_id id);

// The state as save writes it, and a state restored by load, moving at most
// chunk bytes per stream call (0: as many as asked).
bool clapInstanceGetState(ClapInstance& instance, std::vector<unsigned char>& state, std::string& error,
                          std::size_t chunk = 0);
bool clapInstanceSetState(ClapInstance& instance, const std::vector<unsigned char>& state, std::string& error,
                          std::size_t chunk = 0);
