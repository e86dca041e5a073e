// The browser binding: the plug-in as a WebAssembly module, quillmere.wasm, for
// JavaScript to call. A small C interface over the instance core, as the CLAP
// and LV2 bindings are their standards' calls over it: an instance made for a
// sample rate, its parameters set by id as plain or normalised values, blocks
// filtered in place or between two buffers, the same 8-byte state as every
// plug-in format saves, and the value texts. The module imports nothing; it
// exports these functions and its memory, in which the caller allocates the
// buffers it hands over (allocate, release).
//
// The host's contract: an instance belongs to the thread that created it (in
// a page, the audio worklet's thread), and nothing calls two of its functions
// at once; so nothing here waits, and the core's exchange between threads
// settles at once. Functions that take an instance take one that create
// returned and destroy has not yet released.
#pragma once

#include <cstdint>

#include "instance/core.h"

#if defined(__wasm__)
#define QM_WEB_EXPORT(name) extern "C" __attribute__((export_name(name)))
#else
#define QM_WEB_EXPORT(name) extern "C"
#endif

// One instance: the core, prepared at create for the sample rate it filters at.
struct WebInstance {
    InstanceCore core;
};

// [any thread, any state]
// An instance on the C heap at the parameters' defaults, prepared for
// sampleRate (Hz, taken as a 32-bit float as every binding takes it); null
// when the heap has no room.
QM_WEB_EXPORT("create") WebInstance* qmWebCreate(float sampleRate);

// [the object's thread, created]
// The instance released; null is ignored.
QM_WEB_EXPORT("destroy") void qmWebDestroy(WebInstance* instance);

// setPlain and setNormalised: a host's value for the parameter whose id is
// given (parameters.h: 0x6A566FCD Cutoff, 113 Q), plain in its unit or
// normalised, through the stored-value rule: rounded and clamped to the range,
// a NaN dropped. The filter moves toward it from the next sample filtered. 1
// when the stored value changed, 0 when it did not (the same value, a NaN) and
// -1 for an id that names no parameter.
//
// [the object's thread, created]
QM_WEB_EXPORT("setPlain") int32_t qmWebSetPlain(WebInstance* instance, uint32_t id, double plain);
// [the object's thread, created]
QM_WEB_EXPORT("setNormalised") int32_t qmWebSetNormalised(WebInstance* instance, uint32_t id, double normalised);

// [the object's thread, created]
// The plain value stored for the parameter; a NaN for an id that names none.
QM_WEB_EXPORT("plainValue") double qmWebPlainValue(const WebInstance* instance, uint32_t id);

// [the object's thread, created]
// The filter settled on the values it has: the smoothing snapped onto them and
// the memory emptied, as an activation leaves it. A caller that sets the first
// values of a new instance calls it once after them, so that the first block
// starts there and does not glide.
QM_WEB_EXPORT("reset") void qmWebReset(WebInstance* instance);

// [the object's thread, created]
// count samples filtered from input into output, which may be the same
// buffer. Never waits, never allocates, calls no library.
QM_WEB_EXPORT("process") void qmWebProcess(WebInstance* instance, const float* input, float* output, uint32_t count);

// [the object's thread, created]
// The state as every format saves it: the plain values of Cutoff and Q as
// little-endian 32-bit floats, 8 bytes at blob.
QM_WEB_EXPORT("saveState") void qmWebSaveState(WebInstance* instance, unsigned char* blob);

// [the object's thread, created]
// A saved state back: length bytes at bytes, checked and clamped as every
// format checks a state; the filter moves toward its values from the next
// sample. 1 when taken, 0 (nothing changed) for a blob of another length or one
// that holds a NaN.
QM_WEB_EXPORT("loadState") int32_t qmWebLoadState(WebInstance* instance, const unsigned char* bytes, int32_t length);

// [any thread, any state]
// The text of the value the parameter stores for a normalised value ("1000.00"
// for Cutoff's default), UTF-8, at most 128 bytes with its zero, into text. 1
// when written; 0, text untouched, for a NaN or an id that names no parameter.
QM_WEB_EXPORT("valueText") int32_t qmWebValueText(uint32_t id, double normalised, char* text);

// [any thread, any state]
// The normalised value of the number a typed text states (a zero byte ends
// it), neither rounded nor clamped: setNormalised takes it in as it takes any
// value. A NaN for an id that names no parameter.
QM_WEB_EXPORT("normalisedOfText") double qmWebNormalisedOfText(uint32_t id, const char* text);

// The parameters, by row, for a caller that builds its controls: how many
// there are, and each one's id, range and default as plain values (id 0, which
// names none, and NaNs for a row past the last).
//
// [any thread, any state]
QM_WEB_EXPORT("parameterCount") uint32_t qmWebParameterCount();
// [any thread, any state]
QM_WEB_EXPORT("parameterId") uint32_t qmWebParameterId(uint32_t row);
// [any thread, any state]
QM_WEB_EXPORT("parameterMin") double qmWebParameterMin(uint32_t row);
// [any thread, any state]
QM_WEB_EXPORT("parameterMax") double qmWebParameterMax(uint32_t row);
// [any thread, any state]
QM_WEB_EXPORT("parameterDefault") double qmWebParameterDefault(uint32_t row);

// [any thread, any state]
// bytes of the module's memory from the C heap, for the buffers the caller
// hands over (aligned for any C value); null when the heap has no room.
QM_WEB_EXPORT("allocate") void* qmWebAllocate(uint32_t bytes);

// [any thread, any state]
// Memory that allocate gave back to the heap; null is ignored.
QM_WEB_EXPORT("release") void qmWebRelease(void* memory);
