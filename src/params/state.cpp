// The checks of a saved state before it is used.
#include "params/state.h"

#include <math.h>
#include <string.h>

#include <bit>

static_assert(std::endian::native == std::endian::little,
              "the blob is the floats as they lie in memory on x86-64 and AArch64");

bool stateBlobValues(const void* bytes, int64_t length, float (&values)[parameterCount])
{
    // An empty stream arrives here as a null pointer with length 0, and this test refuses it
    // before the copy would read it.
    if (length != stateBlobSize)
        return false;
    float blob[parameterCount];
    // Copied, not cast: the host's bytes need not be aligned for a float.
    memcpy(blob, bytes, sizeof blob);
    if (isnan(blob[0]) || isnan(blob[1]))
        return false;
    values[0] = blob[0];
    values[1] = blob[1];
    return true;
}

double stateValueClamped(std::size_t row, float value)
{
    return paramRoundClamp(parameterInData[row], static_cast<double>(value));
}
