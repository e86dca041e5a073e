// The audio processor component: one heap record behind three interfaces,
// IComponent, IAudioProcessor and IProcessContextRequirements.
//
// The factory allocates a record from the C heap, wires it with pluginWire and
// hands the host its one reference. initialize sets every other field that the
// operations read, except sampleRate (setupProcessing), inputs and outputs (each
// process call) and stateStream (getState).
#pragma once

#include <cstddef>

#include "instance/core.h"
#include "quillmere/record.h"
#include "quillmere/unknown_slots.h"
#include "vst3/component.h"

// One mono input bus and one mono output bus: the process call gathers at most
// this many channel pointers in each direction.
inline constexpr int32 pluginInputChannels = 1;
inline constexpr int32 pluginOutputChannels = 1;

struct PluginObject {
    // Interface pointers are the addresses of these three fields; the IComponent
    // pointer is the record's start.
    const IComponentVtbl* vtblIComponent;
    const IAudioProcessorVtbl* vtblIAudioProcessor;
    const IProcessContextRequirementsVtbl* vtblIProcessContextRequirements;
    // Shared by the three interfaces; plain, since the host does not count one
    // object from two threads at once.
    int32 refCount;
    // The host context of initialize, kept as the mark of an initialised object:
    // never called, never counted. Null while not initialised.
    FUnknown* context;
    // The engine and the values (instance/core.h). paramValues belong to the
    // audio thread; stateValues, stateChanged and synced cross threads and are
    // touched only by the holder of the core's syncLock (param_intake.cpp has
    // the protocol).
    InstanceCore core;
    uint8 synced;      // clear while a state call waits for the audio side
    float sampleRate;  // Hz, from setupProcessing; the engine sees it at setActive(true)
    // The channel pointers gathered by the last process call that filtered.
    const float* inputs[pluginInputChannels];
    float* outputs[pluginOutputChannels];
    uint8 busesActive;  // both buses were active at the last setActive(true)
    uint8 inputActive;
    uint8 outputActive;
    // Engine scratch memory, owned. The notch engine needs none, so it stays null;
    // setActive and terminate free it when set.
    void* mem;
    // The stream of the latest getState; no reference held.
    IBStream* stateStream;
};

extern const IComponentVtbl pluginVtblIComponent;
extern const IAudioProcessorVtbl pluginVtblIAudioProcessor;
extern const IProcessContextRequirementsVtbl pluginVtblIProcessContextRequirements;

// A new record's first fields: the three table pointers, refCount 1 (the
// creator's reference) and context null (not initialised). No other field.
void pluginWire(PluginObject& plugin);

// From an interface pointer back to its record (for the operations beyond
// FUnknown's; IProcessContextRequirements has none that read the record), and
// from the record to each interface pointer.
inline PluginObject* pluginOf(IComponent* iface)
{
    return recordOf<PluginObject>(iface, offsetof(PluginObject, vtblIComponent));
}
inline PluginObject* pluginOf(IAudioProcessor* iface)
{
    return recordOf<PluginObject>(iface, offsetof(PluginObject, vtblIAudioProcessor));
}
inline IComponent* componentOf(PluginObject* plugin)
{
    return reinterpret_cast<IComponent*>(&plugin->vtblIComponent);
}
inline IAudioProcessor* audioProcessorOf(PluginObject* plugin)
{
    return reinterpret_cast<IAudioProcessor*>(&plugin->vtblIAudioProcessor);
}
inline IProcessContextRequirements* contextRequirementsOf(PluginObject* plugin)
{
    return reinterpret_cast<IProcessContextRequirements*>(&plugin->vtblIProcessContextRequirements);
}

// The FUnknown operations that all three interfaces share. queryInterface
// answers FUnknown, IPluginBase and IComponent with the IComponent pointer, and
// each other interface with its own, adding a reference; anything else gets null
// and kNoInterface. release frees the record when the count reaches 0.
tresult pluginQueryInterface(PluginObject* plugin, const TUID iid, void** obj);
uint32 pluginAddRef(PluginObject* plugin);
uint32 pluginRelease(PluginObject* plugin);

// The FUnknown slots of the interface whose table pointer is the record's field
// at tableOffset.
template <class Interface, std::size_t tableOffset>
using PluginUnknownSlots =
    UnknownSlots<Interface, PluginObject, tableOffset, pluginQueryInterface, pluginAddRef, pluginRelease>;
