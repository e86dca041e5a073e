// The plug-in's saved state: 8 bytes, the plain values of Cutoff and Q as
// little-endian 32-bit floats, in parameterInData row order. No header, no version:
// the defaults are 00 00 7a 44 00 00 00 3f. The host keeps the blob inside its own
// project and preset files; the plug-in keeps no files.
//
// Every format checks a blob the same way, however its host hands it over:
// stateBlobValues on the bytes, then stateValueClamped for each value. All of it
// runs on whichever thread the host uses for the state call; nothing here holds
// a lock or keeps state.
#pragma once

#include <cstddef>
#include <cstdint>

#include "params/parameters.h"

inline constexpr int64_t stateBlobSize = parameterCount * sizeof(float);
static_assert(stateBlobSize == 8);

// The check every reader applies before it uses a state: true, with the two
// floats in values as they were saved (infinities included), for exactly
// stateBlobSize bytes holding no NaN; false, values untouched, for anything else.
bool stateBlobValues(const void* bytes, int64_t length, float (&values)[parameterCount]);

// A blob value as its reader stores it: widened, then rounded and clamped with the
// parameterInData row it belongs to (row below parameterCount).
double stateValueClamped(std::size_t row, float value);
