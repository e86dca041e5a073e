// What the engine tests need beyond the browser binding (web/binding.h), for
// its WebAssembly build: the paths of the filter one at a time, the engine's
// targets set as the engine takes them (a NaN among them, which the binding's
// stored-value rule would drop), an activation at another rate, and the
// engine's record. engine_surface.wasm is the binding with these beside it;
// the native reference program (native_engine.cpp) calls the same functions
// compiled natively, so that a script runs the same way through both.
#pragma once

#include <cstdint>

#include "dsp/notch_engine.h"
#include "web/binding.h"

#if defined(__wasm__)
#define QM_SURFACE(name) extern "C" __attribute__((export_name(name)))
#else
#define QM_SURFACE(name) extern "C"
#endif

// An activation at sampleRate: the smoothed values onto their targets, the
// memory empty.
QM_SURFACE("engineActivate") void qmEngineActivate(WebInstance* instance, float sampleRate);
// engineSetParameter on the instance's engine: index 0 the cutoff target in
// Hz, 1 the Q target, the value as it is.
QM_SURFACE("engineSet") void qmEngineSet(WebInstance* instance, int32_t index, float value);
// Whether this build has path, a NotchPath value.
QM_SURFACE("enginePathAvailable") int32_t qmEnginePathAvailable(int32_t path);
// count samples from input into output (the same buffer or not) along path,
// inside the process call's flush frame, as the plug-ins filter a block.
QM_SURFACE("engineProcess")
void qmEngineProcess(WebInstance* instance, int32_t path, const float* input, float* output, int32_t count);
// The instance's engine record: at this address, this many bytes.
QM_SURFACE("engineRecord") const NotchEngine* qmEngineRecord(const WebInstance* instance);
QM_SURFACE("engineRecordSize") int32_t qmEngineRecordSize();
