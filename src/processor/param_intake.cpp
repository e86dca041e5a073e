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
// that replaces it, reaches the engine (pluginReconcile).
#include "processor/param_intake.h"

#include "instance/exchange.h"
#include "realtime/sync_lock.h"

// A change the audio side took in without the lock reaches the engine only now:
// each value that differs from what the state side saw is pushed and applied.
static void pushWaitingChanges(InstanceCore& core)
{
    for (size_t row = 0; row < parameterCount; ++row) {
        if (core.paramValues[row] != core.stateValues[row]) {
            core.stateValues[row] = core.paramValues[row];
            coreApply(core, row);
        }
    }
}

void pluginReconcile(PluginObject& plugin)
{
    if (!plugin.synced && !corePullState(plugin.core))
        pushWaitingChanges(plugin.core);
    plugin.synced = 1;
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
    // A NaN point is dropped like an unknown ID: it would reach the filter's
    // memory and silence every later sample until the next activation.
    // Infinities are clamped like any other value out of range.
    if (row >= parameterCount || !coreTakeNormalised(plugin.core, row, normalised))
        return;
    if (locked) {
        plugin.core.stateValues[row] = plugin.core.paramValues[row];
        coreApply(plugin.core, row);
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
    const bool locked = syncLockTry(plugin.core.syncLock);
    if (locked)
        pluginReconcile(plugin);
    takeChanges(plugin, data.inputParameterChanges, before, locked);
    if (locked)
        syncLockRelease(plugin.core.syncLock);
}
