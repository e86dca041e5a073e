// run: one block on the host's audio thread. Like the VST3 process call, it
// takes the parameter values in at the block's start, runs the notch engine
// over the block and does all of it with denormal numbers flushed to zero.
// It never allocates, locks, waits or calls the system.
#include "instance/process_frame.h"
#include "lv2/instance.h"

// The control values at the block edge: each a plain value, through the
// stored-value rule as every host's value is. A NaN is dropped, as the VST3
// intake drops a NaN point: it would reach the filter's memory and silence
// every later sample. Infinities are clamped like any other value out of
// range, and a control the host has not connected keeps its value.
static void takeControls(Lv2Instance& instance)
{
    for (std::size_t row = 0; row < parameterCount; ++row) {
        const float* control = instance.controls[row];
        if (control != nullptr)
            coreSetPlain(instance.core, row, *control);
    }
}

// The engine reads each sample before it writes it, so the host may connect one
// buffer to both audio ports. Without both of them connected, which the host
// contract rules out, nothing is read or written.
void lv2Run(LV2_Handle handle, uint32_t sampleCount)
{
    Lv2Instance& instance = *static_cast<Lv2Instance*>(handle);
    const FlushFrame frame;
    takeControls(instance);
    if (instance.settlePending) {
        coreReset(instance.core);
        instance.settlePending = false;
    }
    if (instance.input != nullptr && instance.output != nullptr)
        coreFilter(instance.core, instance.input, instance.output, sampleCount);
}
