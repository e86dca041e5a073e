// The state side of the exchange: setState and getState. The host may call them
// from any thread, also while process runs, and two of them may overlap. Reading,
// checking and writing the stream, and the allocation, happen without the lock;
// the lock covers only the copies and the flag changes, so the audio side, which
// never waits for it, misses it seldom and briefly (param_intake.cpp).
#include <stdlib.h>

#include "instance/exchange.h"
#include "params_vst3/state_stream.h"
#include "processor/plugin_object.h"
#include "processor/state_exchange.h"
#include "realtime/sync_lock.h"

tresult pluginSetState(IComponent* self, IBStream* stream)
{
    PluginObject& plugin = *pluginOf(self);
    float blob[parameterCount];
    if (stateReadBlob(stream, blob) != kResultOk)
        return kResultFalse;
    syncLockSpin(plugin.core.syncLock);
    plugin.synced = 0;
    coreOfferState(plugin.core, blob);
    syncLockRelease(plugin.core.syncLock);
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
    syncLockSpin(plugin.core.syncLock);
    plugin.stateStream = stream;
    coreCopyBlob(plugin.core, buffer);
    plugin.synced = 0;
    syncLockRelease(plugin.core.syncLock);
    int32 written = 0;
    stream->vtbl->write(stream, buffer, static_cast<int32>(stateBlobSize), &written);
    free(buffer);
    return written == stateBlobSize ? kResultOk : kResultFalse;
}
