// The plug-in's saved state: 8 bytes, the plain values of Cutoff and Q as
// little-endian 32-bit floats, in parameterInData row order. No header, no version:
// the defaults are 00 00 7a 44 00 00 00 3f. The host keeps the blob inside its own
// project and preset files; the plug-in keeps no files.
//
// The processor's setState and the controller's setComponentState read it the same
// way: stateReadBlob, then stateValueClamped for each value; a format with streams
// of its own reads the bytes itself and checks them with stateBlobValues. All of
// it runs on whichever thread the host uses for the state call; nothing here
// holds a lock or keeps state.
#pragma once

#include <cstddef>

#include "params/parameters.h"
#include "vst3/host.h"

inline constexpr int64 stateBlobSize = parameterCount * sizeof(float);
static_assert(stateBlobSize == 8);

// stateRead's failure result, the same on every platform.
inline constexpr tresult stateReadFailed = -1;

// Reads the whole host stream, from position 0 to its end whatever position the
// host left it at, into a new C-heap buffer that the caller frees; an empty stream
// gives a null buffer. *length is the stream's length as its tell reports it after
// a seek to the end. The stream is seeked and read, never counted or released.
// kResultOk, or stateReadFailed on any failed seek or tell, a failed allocation or a
// read that delivers another count than asked; then *buffer is null and the
// caller has nothing to free.
tresult stateRead(IBStream* stream, char** buffer, int64* length);

// The check every reader applies before it uses a state: a null stream, a failed
// stateRead, a length other than 8 and a NaN in either value are refused with
// kResultFalse, values untouched and nothing left allocated. On kResultOk values
// holds the blob's two floats as they were saved (infinities included).
tresult stateReadBlob(IBStream* stream, float (&values)[2]);

// The same check on a blob already read whole, for the formats whose hosts hand
// the state over otherwise: true, with the two floats in values, for exactly
// stateBlobSize bytes holding no NaN; false, values untouched, for anything else.
bool stateBlobValues(const void* bytes, int64 length, float (&values)[2]);

// A blob value as its reader stores it: widened, then rounded and clamped with the
// parameterInData row it belongs to (row below parameterCount).
double stateValueClamped(std::size_t row, float value);
