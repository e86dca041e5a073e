// The exchange between the processing side and the main thread (exchange.h).
// The pair (synced, stateChanged) says what a holder of the lock on the
// processing side finds:
//
//   synced  stateChanged
//     1         0         nothing happened since: no reconciliation
//     0         1         a state was loaded: it wins over the processing side
//     0         0         the main thread looked: changes taken without the
//                         lock are pushed to stateValues
#include <string.h>

#include "clap/exchange.h"
#include "params/state.h"
#include "realtime/sync_lock.h"

static void applyToEngine(ClapPlugin& plugin, std::size_t row, float value)
{
    engineSetParameter(plugin.engine, parameterInData[row].index, value);
}

// With the lock held, on the processing side. The engine has every value of
// paramValues already; only a loaded state is new to it.
static void reconcile(ClapPlugin& plugin)
{
    if (!plugin.synced) {
        for (std::size_t row = 0; row < parameterCount; ++row) {
            if (plugin.stateChanged) {
                plugin.paramValues[row] = plugin.stateValues[row];
                applyToEngine(plugin, row, plugin.paramValues[row]);
            } else {
                plugin.stateValues[row] = plugin.paramValues[row];
            }
        }
    }
    plugin.synced = 1;
    plugin.stateChanged = 0;
}

void exchangeTakeState(ClapPlugin& plugin)
{
    if (!syncLockTry(plugin.syncLock))
        return;
    reconcile(plugin);
    syncLockRelease(plugin.syncLock);
}

void exchangeSettle(ClapPlugin& plugin)
{
    syncLockSpin(plugin.syncLock);
    reconcile(plugin);
    syncLockRelease(plugin.syncLock);
}

void exchangeTakeValue(ClapPlugin& plugin, std::size_t row, double normalised)
{
    // A NaN would reach the filter's memory and silence every later sample.
    if (normalised != normalised)
        return;
    const ParameterData& data = parameterInData[row];
    const double plain = paramRoundClamp(data, paramNormToPlain(data, normalised));
    const bool locked = syncLockTry(plugin.syncLock);
    if (locked)
        reconcile(plugin);
    if (plain != static_cast<double>(plugin.paramValues[row])) {
        const float value = static_cast<float>(plain);
        plugin.paramValues[row] = value;
        applyToEngine(plugin, row, value);
        if (locked)
            plugin.stateValues[row] = value;
    }
    if (locked)
        syncLockRelease(plugin.syncLock);
}

// The blob is stateValues as they lie in memory, as in the VST3 processor: two
// little-endian binary32 values on every build.
static_assert(sizeof(ClapPlugin::stateValues) == stateBlobSize);

void exchangeSave(ClapPlugin& plugin, unsigned char (&blob)[sizeof(float) * parameterCount])
{
    syncLockSpin(plugin.syncLock);
    memcpy(blob, plugin.stateValues, sizeof blob);
    plugin.synced = 0;
    syncLockRelease(plugin.syncLock);
}

void exchangeLoad(ClapPlugin& plugin, const float (&values)[parameterCount])
{
    float clamped[parameterCount];
    for (std::size_t row = 0; row < parameterCount; ++row)
        clamped[row] = static_cast<float>(stateValueClamped(row, values[row]));
    syncLockSpin(plugin.syncLock);
    plugin.synced = 0;
    memcpy(plugin.stateValues, clamped, sizeof clamped);
    plugin.stateChanged = 1;
    syncLockRelease(plugin.syncLock);
}

float exchangeSharedValue(ClapPlugin& plugin, std::size_t row)
{
    syncLockSpin(plugin.syncLock);
    const float value = plugin.stateValues[row];
    plugin.synced = 0;
    syncLockRelease(plugin.syncLock);
    return value;
}
