// The plug-in instances one job runs: for each channel of the audio, the stages
// in series (one instance each, all mono), each started on its settings and
// then run block by block with the automation.
#pragma once

#include <memory>
#include <vector>

#include "host/host_context.h"
#include "host/plugin_instance.h"
#include "host/plugin_module.h"
#include "parameters.h"

// What every instance of a job starts from and follows.
struct PluginSettings {
    const PluginModule* module = nullptr;
    TUID cid{};  // the audio effect class
    std::vector<Parameter> parameters;
    bool hasState = false;
    std::vector<unsigned char> state;  // --load-state, restored before the settings
    // The values each stage starts on, in series order; at least one stage.
    std::vector<std::vector<Assignment>> stages{{}};
    std::vector<Automation> automation;  // followed by every stage
    int32 blockSize = 512;
};

// Creates an instance, restores the state, activates it for offline processing
// at sampleRate and starts it on the stage's values and on the automation's
// values at 0 s: a host's parameter flush, then a restart, so that the first
// sample is already filtered with them rather than on the way to them. Throws a
// Failure naming the plug-in when a step fails.
void startInstance(PluginInstance& instance, const PluginSettings& settings, size_t stage, FUnknown* context,
                   double sampleRate);

// A module closed, and an instance taken down, with their owner, whatever step
// they got to.
struct OwnedModule {
    PluginModule module;
    ~OwnedModule() { pluginModuleClose(module); }
};

struct OwnedInstance {
    PluginInstance instance;
    ~OwnedInstance() { instanceDestroy(instance); }
};

class Chain {
public:
    Chain(const PluginSettings& settings, int channels, double sampleRate);
    Chain(const Chain&) = delete;
    Chain& operator=(const Chain&) = delete;

    // Runs one block of channel c (at most the block size, starting at frame
    // start of the file) through its stages: in is left as it was, and the
    // result is returned, in one of the chain's own buffers. Throws a Failure
    // naming the plug-in when an instance fails the block.
    const float* process(int channel, const float* in, int32 frames, int64 start);
    // The first instance, for its state.
    PluginInstance& first() { return instances.front()->instance; }

private:
    const PluginSettings& settings;
    double sampleRate;
    HostContext context{};
    std::vector<std::unique_ptr<OwnedInstance>> instances;  // channel by channel, stage by stage
    std::vector<float> buffers[2];
};
