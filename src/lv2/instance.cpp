// The instance's life outside the audio thread: creation, the ports, activation
// and the end. The host calls these on its main thread (connect_port on
// whichever thread runs the instance), never while run is running.
#include "lv2/instance.h"

#include <stdlib.h>

#include "lv2/bundle_data.h"

// A new instance runs with the parameters' defaults until the host's control
// values arrive with the first run, at the sample rate it was made for. The
// rate is taken as the VST3 processor takes it, as a 32-bit float; the plug-in
// needs no feature of the host, so nothing is refused but a failed allocation.
LV2_Handle lv2Instantiate(const LV2_Descriptor*, double sampleRate, const char*, const LV2_Feature* const*)
{
    auto* instance = static_cast<Lv2Instance*>(calloc(1, sizeof(Lv2Instance)));
    if (instance == nullptr)
        return nullptr;
    coreInit(instance->core);
    coreActivate(instance->core, static_cast<float>(sampleRate));
    instance->settlePending = true;
    return instance;
}

void lv2ConnectPort(LV2_Handle handle, uint32_t port, void* data)
{
    auto& instance = *static_cast<Lv2Instance*>(handle);
    if (port >= lv2PortCount)
        return;
    const Lv2PortDescription& description = lv2Ports[port];
    switch (description.kind) {
    case Lv2PortKind::audioInput:
        instance.input = static_cast<const float*>(data);
        return;
    case Lv2PortKind::audioOutput:
        instance.output = static_cast<float*>(data);
        return;
    case Lv2PortKind::controlInput: {
        const std::size_t row = paramRowOfId(description.parameter);
        if (row < parameterCount)
            instance.controls[row] = static_cast<const float*>(data);
        return;
    }
    }
}

// The standard has activate forget everything the instance heard before. The
// filter's memory is emptied and its smoothing snapped onto its inputs at the
// next run, once that run has read the control values the host set meanwhile:
// the first block is filtered with them, not on the way to them, as the VST3
// processor's is when a host sets its parameters and then activates it.
void lv2Activate(LV2_Handle handle)
{
    static_cast<Lv2Instance*>(handle)->settlePending = true;
}

// Nothing to release: the instance holds no resource beyond its record, and
// what it heard is forgotten at the next activation.
void lv2Deactivate(LV2_Handle) {}

void lv2Cleanup(LV2_Handle handle)
{
    free(handle);
}

// The plug-in offers no extension: hosts keep the control values themselves,
// which are its whole state.
const void* lv2ExtensionData(const char*)
{
    return nullptr;
}
