// Reading a saved state from the host's stream, and the check before it is used.
#include "params_vst3/state_stream.h"

#include <stdlib.h>

static_assert(sizeof(std::size_t) >= sizeof(int64), "a stream length fits a size");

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
    // fails here; one it can give but the stream cannot fill fails in the read.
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

tresult stateReadBlob(IBStream* stream, float (&values)[parameterCount])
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
