// One instance of an LV2 mono effect as a host drives it: made through lilv at
// a sample rate, every port connected (the controls to the instance's own
// values, which start at their defaults), activated, run block by block on
// mono buffers with the control values the host set since the last block, and
// taken down. The LV2 counterpart of plugin_instance.h.
//
// Every operation runs on the thread that drives the instance; an instance is
// never moved once made (the plug-in holds pointers to its control values).
#pragma once

#include <string>
#include <vector>

#include "host/lv2_module.h"

struct Lv2PluginInstance {
    Lv2PluginInstance() = default;
    Lv2PluginInstance(const Lv2PluginInstance&) = delete;
    Lv2PluginInstance& operator=(const Lv2PluginInstance&) = delete;

    LilvInstance* instance = nullptr;
    uint32_t audioInput = 0;
    uint32_t audioOutput = 0;
    // The value of every port by index; the plug-in reads the control inputs'
    // and writes the control outputs'. The audio entries are unused.
    std::vector<float> values;
    bool active = false;
};

// Makes an instance of the module's plug-in at sampleRate with every control at
// its default. False, with the reason in error, when the plug-in refuses.
bool lv2InstanceCreate(Lv2PluginInstance& instance, const Lv2Module& module, double sampleRate,
                       std::string& error);
// Deactivates the instance when active, and frees it.
void lv2InstanceDestroy(Lv2PluginInstance& instance);

void lv2InstanceActivate(Lv2PluginInstance& instance);
void lv2InstanceDeactivate(Lv2PluginInstance& instance);
// Deactivation and activation: the plug-in starts afresh, from the control
// values at its next block.
void lv2InstanceRestart(Lv2PluginInstance& instance);

// Sets a control input's plain value for the next block; the plug-in reads it
// at that block's start.
void lv2InstanceSetControl(Lv2PluginInstance& instance, const Lv2ControlPort& port, float value);
// One block of count samples (0 passes the control values alone) from input
// into output, which may be the same buffer.
void lv2InstanceProcess(Lv2PluginInstance& instance, const float* input, float* output, uint32_t count);
