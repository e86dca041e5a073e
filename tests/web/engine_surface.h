// A small C surface over the notch engine for the tests of its WebAssembly
// build: JavaScript calls it in the module, and the native reference program
// (native_engine.cpp) calls the same functions compiled natively, so that a
// script runs the same way through both. It holds nothing of a plug-in's own:
// the engine's values go in as the engine takes them, as a binding's intake
// hands them on.
#pragma once

#include <cstdint>

#include "dsp/notch_engine.h"

#if defined(__wasm__)
#define QM_SURFACE(name) extern "C" __attribute__((export_name(name)))
#else
#define QM_SURFACE(name) extern "C"
#endif

// An engine initialised and activated at sampleRate (Hz), on the C heap; null
// when the heap has no room.
QM_SURFACE("engineCreate") NotchEngine* qmEngineCreate(float sampleRate);
QM_SURFACE("engineDestroy") void qmEngineDestroy(NotchEngine* engine);
// An activation at sampleRate: the smoothed values onto their targets, the
// memory empty.
QM_SURFACE("engineActivate") void qmEngineActivate(NotchEngine* engine, float sampleRate);
// engineSetParameter: index 0 the cutoff target in Hz, 1 the Q target.
QM_SURFACE("engineSet") void qmEngineSet(NotchEngine* engine, int32_t index, float value);
// Whether this build has path, a NotchPath value, or -1 for the one engineProcess
// takes.
QM_SURFACE("enginePathAvailable") int32_t qmEnginePathAvailable(int32_t path);
// count samples from input into output (the same buffer or not) along path,
// inside the process call's flush frame, as the plug-ins filter a block.
QM_SURFACE("engineProcess")
void qmEngineProcess(NotchEngine* engine, int32_t path, const float* input, float* output, int32_t count);
// The engine's record: its address is the engine's, its size this many bytes.
QM_SURFACE("engineRecordSize") int32_t qmEngineRecordSize();
// Room for count floats on the C heap, for the caller to fill and read; null
// when there is none.
QM_SURFACE("samplesCreate") float* qmSamplesCreate(int32_t count);
QM_SURFACE("samplesDestroy") void qmSamplesDestroy(float* samples);
