// A new record's wiring, and the reference counting and interface queries
// shared by the processor's three interfaces. Main thread; the host never counts
// one object from two threads.
#include <stdlib.h>

#include "processor/plugin_object.h"

void pluginWire(PluginObject& plugin)
{
    plugin.vtblIComponent = &pluginVtblIComponent;
    plugin.vtblIAudioProcessor = &pluginVtblIAudioProcessor;
    plugin.vtblIProcessContextRequirements = &pluginVtblIProcessContextRequirements;
    plugin.refCount = 1;
    plugin.context = nullptr;
}

tresult pluginQueryInterface(PluginObject* plugin, const TUID iid, void** obj)
{
    void* iface = nullptr;
    if (uidEquals(iid, kFUnknownIid) || uidEquals(iid, kIPluginBaseIid) || uidEquals(iid, kIComponentIid))
        iface = componentOf(plugin);
    else if (uidEquals(iid, kIAudioProcessorIid))
        iface = audioProcessorOf(plugin);
    else if (uidEquals(iid, kIProcessContextRequirementsIid))
        iface = contextRequirementsOf(plugin);
    *obj = iface;
    if (iface == nullptr)
        return kNoInterface;
    ++plugin->refCount;
    return kResultOk;
}

uint32 pluginAddRef(PluginObject* plugin)
{
    return static_cast<uint32>(++plugin->refCount);
}

// The last reference frees the record, in whatever state it is.
uint32 pluginRelease(PluginObject* plugin)
{
    const int32 count = --plugin->refCount;
    if (count == 0)
        free(plugin);
    return static_cast<uint32>(count);
}
