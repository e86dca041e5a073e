/*
 * A byte vector and a position stand behind the IBStream function table, and reads, writes and
 * seeks all move that one position. It stays between 0 and the size of the vector: a read stops at
 * the end, a write grows the vector first, and a seek outside is refused. The copying code relies
 * on this range.
 */
#include "host/host_stream.h"

#include <cstring>
#include <new>

#include "host/host_unknown.h"
#include "quillmere/record.h"

static HostStream& streamOf(IBStream* self)
{
    return *recordOf<HostStream>(self, offsetof(HostStream, vtbl));
}

static tresult streamQueryInterface(IBStream* self, const TUID iid, void** obj)
{
    return answerQuery(self, iid, obj, kIBStreamIid);
}

static tresult streamRead(IBStream* self, void* buffer, int32 numBytes, int32* numBytesRead)
{
    HostStream& s = streamOf(self);
    if (numBytes < 0)
        return kInvalidArgument;
    const int64 available = static_cast<int64>(s.bytes.size()) - s.position;
    // With 10 bytes held and position 8, a read of 4 copies 2 and moves to 10. The next read gives
    // 0 bytes and still kResultOk, so the end shows only in the count.
    const int32 n = static_cast<int32>(numBytes < available ? numBytes : available);
    if (n > 0)
        std::memcpy(buffer, s.bytes.data() + s.position, static_cast<size_t>(n));
    s.position += n;
    if (numBytesRead != nullptr)
        *numBytesRead = n;
    return kResultOk;
}

static tresult streamWrite(IBStream* self, void* buffer, int32 numBytes, int32* numBytesWritten)
{
    HostStream& s = streamOf(self);
    // Cleared first, so that the early returns below report nothing written.
    if (numBytesWritten != nullptr)
        *numBytesWritten = 0;
    if (numBytes < 0)
        return kInvalidArgument;
    // A write overwrites from the position and grows the vector only past its end: with 10 bytes
    // and position 8, writing 4 replaces the last two and makes the size 12.
    const auto end = static_cast<size_t>(s.position) + static_cast<size_t>(numBytes);
    try {
        if (end > s.bytes.size())
            s.bytes.resize(end);
    } catch (const std::bad_alloc&) {
        return kOutOfMemory;  // nothing may be thrown back into the plug-in
    }
    if (numBytes > 0)
        std::memcpy(s.bytes.data() + s.position, buffer, static_cast<size_t>(numBytes));
    s.position += numBytes;
    if (numBytesWritten != nullptr)
        *numBytesWritten = numBytes;
    return kResultOk;
}

static tresult streamSeek(IBStream* self, int64 pos, int32 mode, int64* result)
{
    HostStream& s = streamOf(self);
    const auto size = static_cast<int64>(s.bytes.size());
    int64 base;
    switch (mode) {
    case kIBSeekSet: base = 0; break;
    case kIBSeekCur: base = s.position; break;
    case kIBSeekEnd: base = size; break;
    default: return kInvalidArgument;
    }
    // Testing pos against the room on either side of base avoids adding them before the sum is
    // known to fit. With size 10 and base 4, pos may run from -4 to 6; a refused seek leaves the
    // position unchanged.
    if (pos < -base || pos > size - base)
        return kResultFalse;
    s.position = base + pos;
    if (result != nullptr)
        *result = s.position;
    return kResultOk;
}

static tresult streamTell(IBStream* self, int64* pos)
{
    if (pos == nullptr)
        return kInvalidArgument;
    *pos = streamOf(self).position;
    return kResultOk;
}

constexpr IBStreamVtbl hostStreamVtbl = {
    .queryInterface = streamQueryInterface,
    .addRef = countsNothing<IBStream>,
    .release = countsNothing<IBStream>,
    .read = streamRead,
    .write = streamWrite,
    .seek = streamSeek,
    .tell = streamTell,
};

// Starting at 0 even when bytes are given means that a write replaces them from the front and does
// not append.
void hostStreamInit(HostStream& stream, std::vector<unsigned char> bytes)
{
    stream.vtbl = &hostStreamVtbl;
    stream.bytes = std::move(bytes);
    stream.position = 0;
}

IBStream* asStream(HostStream& stream)
{
    return reinterpret_cast<IBStream*>(&stream.vtbl);
}
