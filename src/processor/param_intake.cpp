// The parameter intake: host automation reaches the processor at block
// boundaries, and the audio side settles up with the state side whenever it
// gets syncLock.
//
// The exchange has two flags, both guarded by the lock. synced is cleared by
// every getState and setState and set again by the next intake that holds the
// lock; stateChanged is set by setState and cleared by that intake. So an
// intake with the lock finds one of three states:
//
//   synced  stateChanged
//     1         0         nothing happened since: no reconciliation
//     0         1         a state was restored: it wins over the audio side
//     0         0         a state was saved: changes the audio side took in
//                         without the lock are pushed to stateValues
//
// Without the lock (a state call holds it) a change lands in paramValues alone
// and waits there; the reconciliation above is how it, or the restored state
// that replaces it, reaches the engine.
#include "processor/param_intake.h"

#include "realtime/sync_lock.h"

static void applyToEngine(PluginObject& plugin, size_t row, float value)
{
    engineSetParameter(plugin.engine, parameterInData[row].index, value);
}

// With the lock held, ahead of any new change.
static void reconcile(PluginObject& plugin)
{
    if (!plugin.synced) {
        for (size_t row = 0; row < parameterCount; ++row) {
            if (plugin.stateChanged) {
                // Restored values apply whole, changed or not.
                plugin.paramValues[row] = plugin.stateValues[row];
                applyToEngine(plugin, row, plugin.paramValues[row]);
            } else if (plugin.paramValues[row] != plugin.stateValues[row]) {
                plugin.stateValues[row] = plugin.paramValues[row];
                applyToEngine(plugin, row, plugin.paramValues[row]);
            }
        }
    }
    plugin.synced = 1;
    plugin.stateChanged = 0;
}

// The one point of a queue that an intake reads: point 0 ahead of the block,
// which counts only at offset 0; the last point after it, which counts only
// inside the block (from offset 1), so that the next block starts with it.
// Points in between are never read.
static bool choosePoint(IParamValueQueue* queue, bool before, ParamValue& value)
{
    const int32 points = queue->vtbl->getPointCount(queue);
    if (points <= 0)
        return false;
    int32 offset = -1;
    if (queue->vtbl->getPoint(queue, before ? 0 : points - 1, &offset, &value) != kResultOk)
        return false;
    return before ? offset == 0 : offset >= 1;
}

static void takeQueue(PluginObject& plugin, IParamValueQueue* queue, bool before, bool locked)
{
    ParamValue normalised = 0.0;
    if (!choosePoint(queue, before, normalised))
        return;
    const size_t row = paramRowOfId(queue->vtbl->getParameterId(queue));
    if (row >= parameterCount)
        return;
    // A NaN point is dropped like an unknown ID: it would reach the filter's
    // memory and silence every later sample until the next activation.
    // Infinities are clamped like any other value out of range.
    const ParameterData& data = parameterInData[row];
    double plain;
    if (!paramStoredPlain(data, paramNormToPlain(data, normalised), plain))
        return;
    if (plain == static_cast<double>(plugin.paramValues[row]))
        return;
    const float value = static_cast<float>(plain);
    plugin.paramValues[row] = value;
    if (locked) {
        plugin.stateValues[row] = value;
        applyToEngine(plugin, row, value);
    }
}

// Queues in order: when several name one parameter, the last change wins.
static void takeChanges(PluginObject& plugin, IParameterChanges* changes, bool before, bool locked)
{
    if (changes == nullptr)
        return;
    const int32 count = changes->vtbl->getParameterCount(changes);
    for (int32 i = 0; i < count; ++i) {
        IParamValueQueue* queue = changes->vtbl->getParameterData(changes, i);
        if (queue != nullptr)
            takeQueue(plugin, queue, before, locked);
    }
}

void processParams(PluginObject& plugin, const ProcessData& data, bool before)
{
    const bool locked = syncLockTry(plugin.syncLock);
    if (locked)
        reconcile(plugin);
    takeChanges(plugin, data.inputParameterChanges, before, locked);
    if (locked)
        syncLockRelease(plugin.syncLock);
}
