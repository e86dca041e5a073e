// Reading a saved state from the host's stream, and the checks before it is used.
#include "params/state.h"

#include <math.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <bit>

static_assert(std::endian::native == std::endian::little,
              "the blob is the floats as they lie in memory on x86-64 and AArch64");

// The largest request one read call can carry.
static constexpr int64 readChunkMax = 2147483647;

// Reads length bytes into buffer from the stream's current position, in as many
// calls as the 32-bit request needs. The read's own result is not looked at: a
// read is good when it delivers exactly the bytes asked for, and only then.
static bool readWhole(IBStream* stream, char* buffer, int64 length)
{
    for (int64 count = 0; count < length;) {
        int32 request = static_cast<int32>(length - count < readChunkMax ? length - count : readChunkMax);
        int32 delivered = 0;
        stream->vtbl->read(stream, buffer + count, request, &delivered);
        if (delivered != request)
            return false;
        count += request;
    }
    return true;
}

tresult stateRead(IBStream* stream, char** buffer, int64* length)
{
    *buffer = nullptr;
    if (stream->vtbl->seek(stream, 0, kIBSeekEnd, nullptr) != kResultOk)
        return stateReadFailed;
    if (stream->vtbl->tell(stream, length) != kResultOk)
        return stateReadFailed;
    if (stream->vtbl->seek(stream, 0, kIBSeekSet, nullptr) != kResultOk)
        return stateReadFailed;
    if (*length <= 0)
        return kResultOk;

    // A length the heap cannot give (a broken or hostile stream may claim any)
    // fails here, also one that a 32-bit size cannot hold; one it can give but
    // the stream cannot fill fails in the read.
    if constexpr (sizeof(std::size_t) < sizeof(int64)) {
        if (*length > static_cast<int64>(SIZE_MAX))
            return stateReadFailed;
    }
    char* data = static_cast<char*>(malloc(static_cast<std::size_t>(*length)));
    if (data == nullptr)
        return stateReadFailed;
    if (!readWhole(stream, data, *length)) {
        free(data);
        return stateReadFailed;
    }
    *buffer = data;
    return kResultOk;
}

tresult stateReadBlob(IBStream* stream, float (&values)[2])
{
    if (stream == nullptr)
        return kResultFalse;
    char* buffer;
    int64 length;
    if (stateRead(stream, &buffer, &length) != kResultOk)
        return kResultFalse;

    // The whole stream has been read; only now is its length judged.
    const bool usable = stateBlobValues(buffer, length, values);
    free(buffer);
    return usable ? kResultOk : kResultFalse;
}

bool stateBlobValues(const void* bytes, int64 length, float (&values)[2])
{
    if (length != stateBlobSize)
        return false;
    float blob[parameterCount];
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
