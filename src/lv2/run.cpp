// run: one block on the host's audio thread. Like the VST3 process call, it
// takes the parameter values in at the block's start, runs the notch engine
// over the block and does all of it with denormal numbers flushed to zero.
// It never allocates, locks, waits or calls the system.
#include <stdint.h>

#include "lv2/instance.h"
#include "realtime/flush_mode.h"

// The control values at the block edge: each a plain value, rounded and clamped
// into its parameter's range as every stored plain value is. A NaN is dropped,
// as the VST3 intake drops a NaN point: it would reach the filter's memory and
// silence every later sample. Infinities are clamped like any other value out
// of range, and a control the host has not connected keeps its value.
static void takeControls(Lv2Instance& instance)
{
    for (std::size_t row = 0; row < parameterCount; ++row) {
        const float* control = instance.controls[row];
        if (control == nullptr)
            continue;
        const ParameterData& data = parameterInData[row];
        double plain;
        if (paramStoredPlain(data, *control, plain))
            engineSetParameter(instance.engine, data.index, static_cast<float>(plain));
    }
}

// The engine counts samples in a signed 32-bit integer; a longer block, which
// no host sends, goes through in parts.
static void filterBlock(Lv2Instance& instance, uint32_t sampleCount)
{
    const float* input = instance.input;
    float* output = instance.output;
    while (sampleCount > 0) {
        const uint32_t part = sampleCount < INT32_MAX ? sampleCount : INT32_MAX;
        engineProcess(instance.engine, input, output, static_cast<int32_t>(part));
        input += part;
        output += part;
        sampleCount -= part;
    }
}

// The engine reads each sample before it writes it, so the host may connect one
// buffer to both audio ports. Without both of them connected, which the host
// contract rules out, nothing is read or written.
void lv2Run(LV2_Handle handle, uint32_t sampleCount)
{
    Lv2Instance& instance = *static_cast<Lv2Instance*>(handle);
    const FlushModeSaved saved = flushModeEnter();
    takeControls(instance);
    if (instance.settlePending) {
        engineReset(instance.engine);
        instance.settlePending = false;
    }
    if (instance.input != nullptr && instance.output != nullptr)
        filterBlock(instance, sampleCount);
    flushModeLeave(saved);
}
