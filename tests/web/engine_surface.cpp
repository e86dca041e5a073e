// The test surface over the engine (engine_surface.h).
#include "engine_surface.h"

#include <cstdlib>

#include "dsp/notch_dispatch.h"
#include "realtime/flush_mode.h"

NotchEngine* qmEngineCreate(float sampleRate)
{
    auto* engine = static_cast<NotchEngine*>(std::malloc(sizeof(NotchEngine)));
    if (engine == nullptr)
        return nullptr;
    engineInit(*engine);
    qmEngineActivate(engine, sampleRate);
    return engine;
}

void qmEngineDestroy(NotchEngine* engine) { std::free(engine); }

void qmEngineActivate(NotchEngine* engine, float sampleRate)
{
    engineSetSampleRate(*engine, sampleRate);
    engineReset(*engine);
}

void qmEngineSet(NotchEngine* engine, int32_t index, float value) { engineSetParameter(*engine, index, value); }

int32_t qmEnginePathAvailable(int32_t path)
{
    return path < 0 || notchPathAvailable(static_cast<NotchPath>(path)) ? 1 : 0;
}

void qmEngineProcess(NotchEngine* engine, int32_t path, const float* input, float* output, int32_t count)
{
    const FlushModeSaved saved = flushModeEnter();
    if (path < 0)
        engineProcess(*engine, input, output, count);
    else
        notchProcessWith(static_cast<NotchPath>(path), *engine, input, output, count);
    flushModeLeave(saved);
}

int32_t qmEngineRecordSize() { return static_cast<int32_t>(sizeof(NotchEngine)); }

float* qmSamplesCreate(int32_t count)
{
    return static_cast<float*>(std::malloc(static_cast<size_t>(count > 0 ? count : 1) * sizeof(float)));
}

void qmSamplesDestroy(float* samples) { std::free(samples); }
