// The exchange between the processing side and the main thread (exchange.h).
#include <string.h>

#include "clap/exchange.h"
#include "params/state.h"
#include "realtime/sync_lock.h"

static void applyToEngine(ClapPlugin& plugin, std::size_t row, float value)
{
    engineSetParameter(plugin.engine, parameterInData[row].index, value);
}

// With the lock held, on the processing side.
static void settle(ClapPlugin& plugin)
{
    if (plugin.stateChanged) {
        memcpy(plugin.paramValues, plugin.stateValues, sizeof plugin.paramValues);
        for (std::size_t row = 0; row < parameterCount; ++row)
            applyToEngine(plugin, row, plugin.paramValues[row]);
        plugin.stateChanged = 0;
    } else {
        memcpy(plugin.stateValues, plugin.paramValues, sizeof plugin.stateValues);
    }
}

void exchangeTrySettle(ClapPlugin& plugin)
{
    if (!syncLockTry(plugin.syncLock))
        return;
    settle(plugin);
    syncLockRelease(plugin.syncLock);
}

void exchangeSettle(ClapPlugin& plugin)
{
    syncLockSpin(plugin.syncLock);
    settle(plugin);
    syncLockRelease(plugin.syncLock);
}

void exchangeTakeValue(ClapPlugin& plugin, std::size_t row, double normalised)
{
    // A NaN is dropped: it would reach the filter's memory and silence every
    // later sample.
    const ParameterData& data = parameterInData[row];
    double plain;
    if (!paramStoredPlain(data, paramNormToPlain(data, normalised), plain))
        return;
    if (plain == static_cast<double>(plugin.paramValues[row]))
        return;
    plugin.paramValues[row] = static_cast<float>(plain);
    applyToEngine(plugin, row, plugin.paramValues[row]);
}

// The blob is stateValues as they lie in memory, as in the VST3 processor: two
// little-endian binary32 values on every build.
static_assert(sizeof(ClapPlugin::stateValues) == stateBlobSize);

void exchangeSave(ClapPlugin& plugin, unsigned char (&blob)[sizeof(float) * parameterCount])
{
    syncLockSpin(plugin.syncLock);
    memcpy(blob, plugin.stateValues, sizeof blob);
    syncLockRelease(plugin.syncLock);
}

void exchangeLoad(ClapPlugin& plugin, const float (&values)[parameterCount])
{
    float clamped[parameterCount];
    for (std::size_t row = 0; row < parameterCount; ++row)
        clamped[row] = static_cast<float>(stateValueClamped(row, values[row]));
    syncLockSpin(plugin.syncLock);
    memcpy(plugin.stateValues, clamped, sizeof clamped);
    plugin.stateChanged = 1;
    syncLockRelease(plugin.syncLock);
}

float exchangeSharedValue(ClapPlugin& plugin, std::size_t row)
{
    syncLockSpin(plugin.syncLock);
    const float value = plugin.stateValues[row];
    syncLockRelease(plugin.syncLock);
    return value;
}
