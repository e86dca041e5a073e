// The instance core: what one instance of the plug-in is, whatever format its
// host speaks. Every binding (the VST3 processor, the CLAP and the LV2 plug-in)
// holds one InstanceCore in its record and maps its standard's calls onto the
// operations here and in exchange.h; what a binding adds is only its standard's
// way of saying the same things.
//
// The values live twice. paramValues belong to the side that processes (the
// audio thread, or the main thread while nothing processes): a host's value
// lands there through the one stored-value rule, and the engine hears it when
// the binding applies it. stateValues are what the host's other threads see
// (a save, a value query); the two meet only under syncLock (exchange.h).
//
// Each operation's tag gives its thread and state as the bindings' slots do.
// "The side that processes" is the audio thread while the binding processes
// and the main thread while it does not: whichever owns paramValues and the
// engine at that moment.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dsp/notch_engine.h"
#include "params/parameters.h"

struct InstanceCore {
    NotchEngine engine;
    // Plain values by parameterInData row (Cutoff, Q). paramValues belong to the
    // side that processes; stateValues and stateChanged cross threads and are
    // touched only by the holder of syncLock.
    float paramValues[parameterCount];
    float stateValues[parameterCount];
    uint8_t syncLock;      // 0 free, 1 held; changed by atomic operations only
    uint8_t stateChanged;  // set while stateValues hold a loaded state not yet applied
};

// [main thread, before anything else]
// A new instance: the engine and both value arrays at the rows' defaults, the
// engine told them, the exchange settled and the lock free.
void coreInit(InstanceCore& core);

// [any thread, any state]
// The stored-value rule, as every binding stores a host's value: a plain value
// through paramStoredPlain, then as a 32-bit float. False for a NaN, which is
// dropped.
bool coreStoredValue(std::size_t row, double plain, float& stored);
// [any thread, any state]
// The same for a normalised value, mapped to plain first.
bool coreStoredValueOfNormalised(std::size_t row, double normalised, float& stored);

// [audio or main thread, the side that processes]
// A host's value for the parameter at row (below parameterCount) into
// paramValues through the stored-value rule. True when it changed the stored
// value; the engine hears it only from coreApply. A NaN, or the value already
// stored, changes nothing.
bool coreTakePlain(InstanceCore& core, std::size_t row, double plain);
// [audio or main thread, the side that processes]
// The same for a normalised value.
bool coreTakeNormalised(InstanceCore& core, std::size_t row, double normalised);

// [audio or main thread, the side that processes]
// The engine told paramValues[row]. It moves toward it from the next sample.
inline void coreApply(InstanceCore& core, std::size_t row)
{
    engineSetParameter(core.engine, parameterInData[row].index, core.paramValues[row]);
}

// [audio or main thread, the side that processes]
// coreTakePlain, and the engine told the value when it changed: for a binding
// whose engine hears every change at once. True when it changed the stored value.
inline bool coreSetPlain(InstanceCore& core, std::size_t row, double plain)
{
    if (!coreTakePlain(core, row, plain))
        return false;
    coreApply(core, row);
    return true;
}
// [audio or main thread, the side that processes]
// The same for a normalised value.
inline bool coreSetNormalised(InstanceCore& core, std::size_t row, double normalised)
{
    if (!coreTakeNormalised(core, row, normalised))
        return false;
    coreApply(core, row);
    return true;
}
// [audio or main thread, the side that processes]
// The engine told every row's value.
void coreApplyAll(InstanceCore& core);

// [audio or main thread, the side that processes, between blocks]
// The engine prepared for the sample rate and settled on the values it has,
// smoothing snapped onto them and its memory emptied.
void coreActivate(InstanceCore& core, float sampleRate);
// [audio or main thread, the side that processes, between blocks]
// The engine settled as coreActivate settles it, at the rate it has.
void coreReset(InstanceCore& core);

// [audio thread, processing]
// count samples filtered from input into output, which may be one buffer (the engine reads each sample before it writes it). Any count:
// the engine's signed 32-bit count is served in parts. Never waits, never
// allocates, calls no library.
void coreFilter(InstanceCore& core, const float* input, float* output, uint32_t count);
