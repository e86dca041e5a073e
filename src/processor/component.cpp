// IComponent: the processor's lifetime, its two mono buses and its activation.
// Main thread, one call at a time, never while process runs; setState and
// getState (state_exchange.cpp) are the exceptions the host may call from any
// thread.
#include <stdlib.h>
#include <string.h>

#include "quillmere/class_ids.h"
#include "processor/param_intake.h"
#include "processor/plugin_object.h"
#include "processor/state_exchange.h"
#include "realtime/sync_lock.h"

// ---------------------------------------------------------------------------
// The two buses, as the host is told about them: copied whole, every byte.

constexpr BusInfo busInfoAudioInput = {
    .mediaType = kAudio,
    .direction = kInput,
    .channelCount = 1,
    .name = u"Input",
    .busType = kMain,
    .flags = kDefaultActive,
};

constexpr BusInfo busInfoAudioOutput = {
    .mediaType = kAudio,
    .direction = kOutput,
    .channelCount = 1,
    .name = u"Output",
    .busType = kMain,
    .flags = kDefaultActive,
};

// The description of an existing bus, or null.
static const BusInfo* busInfoOf(MediaType type, BusDirection dir, int32 index)
{
    if (type != kAudio || index != 0)
        return nullptr;
    if (dir == kInput)
        return &busInfoAudioInput;
    if (dir == kOutput)
        return &busInfoAudioOutput;
    return nullptr;
}

// ---------------------------------------------------------------------------
// Initialisation and activation.

// Everything the other operations read, set to the state of a new processor:
// the engine and both value arrays at the defaults, the exchange settled and
// the lock free, both buses inactive.
static void initialiseFields(PluginObject& plugin)
{
    coreInit(plugin.core);
    plugin.synced = 1;
    plugin.busesActive = 0;
    plugin.inputActive = 0;
    plugin.outputActive = 0;
    plugin.mem = nullptr;
}

static void freeScratch(PluginObject& plugin)
{
    free(plugin.mem);
    plugin.mem = nullptr;
}

// ---------------------------------------------------------------------------
// The operations, in slot order.

// [main thread, created or terminated]
// The stored context alone marks an initialised object: after terminate, or
// after an initialize with a null context, the next initialize starts over.
static tresult pluginInitialize(IComponent* self, FUnknown* context)
{
    PluginObject& plugin = *pluginOf(self);
    if (plugin.context != nullptr)
        return kResultFalse;
    plugin.context = context;
    initialiseFields(plugin);
    return kResultOk;
}

// [main thread, initialised, not active]
static tresult pluginTerminate(IComponent* self)
{
    PluginObject& plugin = *pluginOf(self);
    plugin.context = nullptr;
    freeScratch(plugin);
    return kResultOk;
}

// [main thread, initialised]
static tresult pluginGetControllerClassId(IComponent*, TUID classId)
{
    if (classId == nullptr)
        return kResultFalse;
    memcpy(classId, dataControllerCID.bytes, sizeof dataControllerCID.bytes);
    return kResultOk;
}

// [main thread, initialised, not active]
static tresult pluginSetIoMode(IComponent*, IoMode)
{
    return kNotImplemented;
}

// [main thread, initialised]
static int32 pluginGetBusCount(IComponent*, MediaType type, BusDirection dir)
{
    return type == kAudio && (dir == kInput || dir == kOutput) ? 1 : 0;
}

// [main thread, initialised]
static tresult pluginGetBusInfo(IComponent*, MediaType type, BusDirection dir, int32 index, BusInfo* bus)
{
    const BusInfo* info = busInfoOf(type, dir, index);
    if (info == nullptr)
        return kInvalidArgument;
    memcpy(bus, info, sizeof *bus);
    return kResultOk;
}

// [main thread, initialised]
static tresult pluginGetRoutingInfo(IComponent*, RoutingInfo*, RoutingInfo*)
{
    return kNotImplemented;
}

// [main thread, initialised, not active]
// Recorded only; setActive(true) reads the two flags.
static tresult pluginActivateBus(IComponent* self, MediaType type, BusDirection dir, int32 index,
                                 TBool state)
{
    PluginObject& plugin = *pluginOf(self);
    if (busInfoOf(type, dir, index) == nullptr)
        return kInvalidArgument;
    uint8& flag = dir == kInput ? plugin.inputActive : plugin.outputActive;
    flag = state != 0;
    return kResultOk;
}

// [main thread, initialised, never while process runs]
// Activation prepares the engine for the rate of the last setupProcessing and
// resets it onto the values it will run with: the exchange is settled first, so
// that a state loaded while inactive sounds from the first sample, as a host
// restoring a project expects. The lock is waited for, since a state call on
// another thread may hold it; the audio thread does not, as nothing processes
// now. A state loaded after this waits for the first block's intake and glides,
// as any load during playback does. Deactivation leaves everything but the
// scratch memory alone.
static tresult pluginSetActive(IComponent* self, TBool state)
{
    PluginObject& plugin = *pluginOf(self);
    freeScratch(plugin);
    if (!state)
        return kResultOk;
    plugin.busesActive = plugin.inputActive && plugin.outputActive;
    syncLockSpin(plugin.core.syncLock);
    pluginReconcile(plugin);
    syncLockRelease(plugin.core.syncLock);
    coreActivate(plugin.core, plugin.sampleRate);
    return kResultOk;
}

using ComponentUnknown = PluginUnknownSlots<IComponent, offsetof(PluginObject, vtblIComponent)>;

constexpr IComponentVtbl pluginVtblIComponent = {
    .queryInterface = ComponentUnknown::queryInterface,
    .addRef = ComponentUnknown::addRef,
    .release = ComponentUnknown::release,
    .initialize = pluginInitialize,
    .terminate = pluginTerminate,
    .getControllerClassId = pluginGetControllerClassId,
    .setIoMode = pluginSetIoMode,
    .getBusCount = pluginGetBusCount,
    .getBusInfo = pluginGetBusInfo,
    .getRoutingInfo = pluginGetRoutingInfo,
    .activateBus = pluginActivateBus,
    .setActive = pluginSetActive,
    .setState = pluginSetState,
    .getState = pluginGetState,
};
