/*
 * Drives one LV2 plug-in instance through lilv. Creation connects the control ports for good to
 * floats in the instance's own vector, so setting a control is a plain store that the next run
 * picks up. Audio buffers are connected anew for each block, and an active flag keeps activation
 * and deactivation paired.
 */
#include "host/lv2_instance.h"

bool lv2InstanceCreate(Lv2PluginInstance& instance, const Lv2Module& module, double sampleRate,
                       std::string& error)
{
    // No feature is offered: lv2ModuleOpen has refused plug-ins that need one.
    static const LV2_Feature* const noFeatures[] = {nullptr};
    instance.instance = lilv_plugin_instantiate(module.plugin, sampleRate, noFeatures);
    if (instance.instance == nullptr) {
        error = "the plug-in refused to make an instance at " + std::to_string(sampleRate) + " Hz";
        return false;
    }
    instance.audioInput = module.audioInput;
    instance.audioOutput = module.audioOutput;
    // Sized once, before addresses of its elements are handed out below; a later resize could move
    // the floats and leave the plug-in with dangling pointers.
    instance.values.assign(module.portCount, 0.0f);
    for (const Lv2ControlPort& port : module.controls)
        instance.values[port.index] = port.defaultValue;
    for (uint32_t index = 0; index < module.portCount; ++index) {
        // The audio ports wait for lv2InstanceProcess, which knows the buffers.
        if (index != module.audioInput && index != module.audioOutput)
            lilv_instance_connect_port(instance.instance, index, &instance.values[index]);
    }
    return true;
}

void lv2InstanceDestroy(Lv2PluginInstance& instance)
{
    if (instance.instance == nullptr)
        return;
    // LV2 wants an active instance deactivated before its cleanup.
    lv2InstanceDeactivate(instance);
    lilv_instance_free(instance.instance);
    instance.instance = nullptr;
}

void lv2InstanceActivate(Lv2PluginInstance& instance)
{
    // The flag turns a repeated call into a no-op.
    if (!instance.active)
        lilv_instance_activate(instance.instance);
    instance.active = true;
}

void lv2InstanceDeactivate(Lv2PluginInstance& instance)
{
    if (instance.active)
        lilv_instance_deactivate(instance.instance);
    instance.active = false;
}

void lv2InstanceRestart(Lv2PluginInstance& instance)
{
    lv2InstanceDeactivate(instance);
    lv2InstanceActivate(instance);
}

void lv2InstanceSetControl(Lv2PluginInstance& instance, const Lv2ControlPort& port, float value)
{
    instance.values[port.index] = value;
}

// The plug-in only reads its input port, whose connection the standard types
// as writable memory.
void lv2InstanceProcess(Lv2PluginInstance& instance, const float* input, float* output, uint32_t count)
{
    lilv_instance_connect_port(instance.instance, instance.audioInput, const_cast<float*>(input));
    lilv_instance_connect_port(instance.instance, instance.audioOutput, output);
    lilv_instance_run(instance.instance, count);
}
