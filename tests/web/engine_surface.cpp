// The engine tests' functions beside the binding (engine_surface.h).
#include "engine_surface.h"

#include "dsp/notch_dispatch.h"
#include "instance/process_frame.h"

void qmEngineActivate(WebInstance* instance, float sampleRate)
{
    coreActivate(instance->core, sampleRate);
}

void qmEngineSet(WebInstance* instance, int32_t index, float value)
{
    engineSetParameter(instance->core.engine, index, value);
}

int32_t qmEnginePathAvailable(int32_t path)
{
    return notchPathAvailable(static_cast<NotchPath>(path)) ? 1 : 0;
}

void qmEngineProcess(WebInstance* instance, int32_t path, const float* input, float* output, int32_t count)
{
    // Has to be a named object: it lives until the function returns, and so spans the filter call
    // below.
    const FlushFrame frame;
    notchProcessWith(static_cast<NotchPath>(path), instance->core.engine, input, output, count);
}

const NotchEngine* qmEngineRecord(const WebInstance* instance)
{
    // Points at the live engine inside the instance, not at a copy, so blocks processed later
    // change what is read there.
    return &instance->core.engine;
}

int32_t qmEngineRecordSize()
{
    return static_cast<int32_t>(sizeof(NotchEngine));
}
