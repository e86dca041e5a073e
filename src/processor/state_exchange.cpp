// The state side of the exchange: setState and getState. The host may call them
// from any thread, also while process runs, and two of them may overlap. Reading,
// checking and writing the stream, and the allocation, happen without the lock;
// the lock covers only the copies and the flag changes, so the audio side, which
// never waits for it, misses it seldom and briefly (param_intake.cpp).
#include <stdlib.h>
#include <string.h>

#include "params/state.h"
#include "processor/plugin_object.h"
#include "processor/state_exchange.h"
#include "realtime/sync_lock.h"

// The blob is stateValues as they lie in memory: two little-endian binary32
// values on every build, x86-64 and AArch64 alike, so that a project saved on
// one loads on the other.
static_assert(sizeof(PluginObject::stateValues) == stateBlobSize);

tresult pluginSetState(IComponent* self, IBStream* stream)
{
    PluginObject& plugin = *pluginOf(self);
    float blob[parameterCount];
    if (stateReadBlob(stream, blob) != kResultOk)
        return kResultFalse;
    syncLockSpin(plugin.syncLock);
    plugin.synced = 0;
    for (size_t row = 0; row < parameterCount; ++row)
        plugin.stateValues[row] = static_cast<float>(stateValueClamped(row, blob[row]));
    plugin.stateChanged = 1;
    syncLockRelease(plugin.syncLock);
    return kResultOk;
}

// The blob is written through the stream this call was given. The record in
// stateStream is made under the lock, so two overlapping calls neither race on
// it nor write into each other's stream.
tresult pluginGetState(IComponent* self, IBStream* stream)
{
    if (stream == nullptr)
        return kResultFalse;
    PluginObject& plugin = *pluginOf(self);
    void* buffer = malloc(stateBlobSize);
    if (buffer == nullptr)
        return kResultFalse;
    syncLockSpin(plugin.syncLock);
    plugin.stateStream = stream;
    memcpy(buffer, plugin.stateValues, stateBlobSize);
    plugin.synced = 0;
    syncLockRelease(plugin.syncLock);
    int32 written = 0;
    stream->vtbl->write(stream, buffer, static_cast<int32>(stateBlobSize), &written);
    free(buffer);
    return written == stateBlobSize ? kResultOk : kResultFalse;
}
