// The instance's values and engine (core.h).
#include "instance/core.h"

#include "realtime/sync_lock.h"

void coreInit(InstanceCore& core)
{
    engineInit(core.engine);
    for (std::size_t row = 0; row < parameterCount; ++row) {
        const float value = static_cast<float>(parameterInData[row].defaultValue);
        core.paramValues[row] = value;
        core.stateValues[row] = value;
    }
    coreApplyAll(core);
    syncLockRelease(core.syncLock);
    core.stateChanged = 0;
}

bool coreStoredValue(std::size_t row, double plain, float& stored)
{
    double value;
    if (!paramStoredPlain(parameterInData[row], plain, value))
        return false;
    stored = static_cast<float>(value);
    return true;
}

bool coreStoredValueOfNormalised(std::size_t row, double normalised, float& stored)
{
    return coreStoredValue(row, paramNormToPlain(parameterInData[row], normalised), stored);
}

// The value already stored changes nothing, so a host that repeats a value
// costs the engine nothing.
static bool take(InstanceCore& core, std::size_t row, float stored)
{
    if (stored == core.paramValues[row])
        return false;
    core.paramValues[row] = stored;
    return true;
}

bool coreTakePlain(InstanceCore& core, std::size_t row, double plain)
{
    float stored;
    return coreStoredValue(row, plain, stored) && take(core, row, stored);
}

bool coreTakeNormalised(InstanceCore& core, std::size_t row, double normalised)
{
    float stored;
    return coreStoredValueOfNormalised(row, normalised, stored) && take(core, row, stored);
}

void coreApplyAll(InstanceCore& core)
{
    for (std::size_t row = 0; row < parameterCount; ++row)
        coreApply(core, row);
}

void coreActivate(InstanceCore& core, float sampleRate)
{
    engineSetSampleRate(core.engine, sampleRate);
    engineReset(core.engine);
}

void coreReset(InstanceCore& core)
{
    engineReset(core.engine);
}

// The engine counts samples in a signed 32-bit integer. A longer block, which
// no host sends, goes through in parts, out of the way of every other block,
// whose filtering is the engine's call and nothing around it.
static constexpr uint32_t partMax = INT32_MAX;

[[gnu::noinline]] static void filterInParts(InstanceCore& core, const float* input, float* output, uint32_t count)
{
    uint32_t done = 0;
    for (; count - done > partMax; done += partMax)
        engineProcess(core.engine, input + done, output + done, static_cast<int32_t>(partMax));
    engineProcess(core.engine, input + done, output + done, static_cast<int32_t>(count - done));
}

void coreFilter(InstanceCore& core, const float* input, float* output, uint32_t count)
{
    if (count > partMax)
        filterInParts(core, input, output, count);
    else if (count > 0)
        engineProcess(core.engine, input, output, static_cast<int32_t>(count));
}
