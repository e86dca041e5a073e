// The exchange between the side that processes and the other threads (exchange.h).
#include "instance/exchange.h"

#include <string.h>

#include "realtime/sync_lock.h"

// The blob is stateValues as they lie in memory: two little-endian binary32
// values on every build, x86-64 and AArch64 alike, so that a project saved on
// one loads on the other, through any format.
static_assert(sizeof(InstanceCore::stateValues) == stateBlobSize);

bool corePullState(InstanceCore& core)
{
    if (!core.stateChanged)
        return false;
    memcpy(core.paramValues, core.stateValues, sizeof core.paramValues);
    coreApplyAll(core);
    core.stateChanged = 0;
    return true;
}

void corePushValues(InstanceCore& core)
{
    memcpy(core.stateValues, core.paramValues, sizeof core.stateValues);
}

void coreSettle(InstanceCore& core)
{
    if (!corePullState(core))
        corePushValues(core);
}

void coreOfferState(InstanceCore& core, const float (&blob)[parameterCount])
{
    for (std::size_t row = 0; row < parameterCount; ++row)
        core.stateValues[row] = static_cast<float>(stateValueClamped(row, blob[row]));
    core.stateChanged = 1;
}

void coreCopyBlob(const InstanceCore& core, void* blob)
{
    memcpy(blob, core.stateValues, stateBlobSize);
}

void coreTrySettle(InstanceCore& core)
{
    if (!syncLockTry(core.syncLock))
        return;
    coreSettle(core);
    syncLockRelease(core.syncLock);
}

void coreSettleWaiting(InstanceCore& core)
{
    syncLockSpin(core.syncLock);
    coreSettle(core);
    syncLockRelease(core.syncLock);
}

void coreSaveBlob(InstanceCore& core, unsigned char (&blob)[stateBlobSize])
{
    syncLockSpin(core.syncLock);
    coreCopyBlob(core, blob);
    syncLockRelease(core.syncLock);
}

bool coreLoadBlob(InstanceCore& core, const void* bytes, int64_t length)
{
    float values[parameterCount];
    if (!stateBlobValues(bytes, length, values))
        return false;
    syncLockSpin(core.syncLock);
    coreOfferState(core, values);
    syncLockRelease(core.syncLock);
    return true;
}

float coreSharedValue(InstanceCore& core, std::size_t row)
{
    syncLockSpin(core.syncLock);
    const float value = core.stateValues[row];
    syncLockRelease(core.syncLock);
    return value;
}
