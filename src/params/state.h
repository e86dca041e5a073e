// The plug-in's saved state: 8 bytes, the plain values of Cutoff and Q as
// little-endian 32-bit floats, in parameterInData row order. No header, no version.
#pragma once

#include "vst3/host.h"

inline constexpr int64 stateBlobSize = 8;

// Reads the whole host stream, from position 0 to its end, into a new C-heap
// buffer (null for an empty stream) that the caller frees. kResultOk, or -1 on any
// failed seek, tell, allocation or short read, with no buffer left to free.
tresult stateRead(IBStream* stream, char** buffer, int64* length);

// The check every reader of a state applies before it uses it: a null stream, a
// failed read, a length other than 8 and a NaN in either value are refused with
// kResultFalse and values untouched. On kResultOk values holds the blob's floats.
tresult stateReadBlob(IBStream* stream, float (&values)[2]);

// A blob value as its reader stores it: widened and rounded and clamped with the
// parameterInData row it belongs to.
double stateValueClamped(std::size_t row, float value);
