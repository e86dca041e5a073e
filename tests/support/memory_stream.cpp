/*
 * Provides a host stream that records each call as text and misbehaves on request. It reads either
 * its own fixed byte array or content held elsewhere, which content being non-null selects. The
 * table functions note the call first, then apply the limits and failures set in the record, so
 * refused calls are in the log too. An init or one of the functions returning a stream must run
 * before asStream, and tests set their failures after that, because init clears them.
 */
#include "support/memory_stream.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "quillmere/record.h"

static MemoryStream& streamOf(IBStream* self)
{
    return *recordOf<MemoryStream>(self, offsetof(MemoryStream, vtbl));
}

// Entries are separated by one space. The space overwrites the terminator, which snprintf then
// writes anew. When the log is full, the rest is cut off and the text stays terminated.
static void note(MemoryStream& s, const char* format, long long a = 0, long long b = 0)
{
    std::size_t used = std::strlen(s.log);
    if (used != 0 && used + 1 < sizeof s.log)
        s.log[used++] = ' ';
    std::snprintf(s.log + used, sizeof s.log - used, format, a, b);
}

// How many of wanted bytes a read or a write delivers.
static int64 deliverable(const MemoryStream& s, int64 wanted)
{
    // A negative limit means none, while 0 is a real limit that delivers nothing.
    if (s.deliverLimit >= 0 && wanted > s.deliverLimit)
        wanted = s.deliverLimit;
    return wanted < 0 ? 0 : wanted;
}

static const unsigned char* heldBytes(const MemoryStream& s) { return s.content != nullptr ? s.content : s.bytes; }
static int64 heldCount(const MemoryStream& s)
{
    return s.content != nullptr ? s.contentSize : static_cast<int64>(sizeof s.bytes);
}

static tresult streamQueryInterface(IBStream* self, const TUID, void** obj)
{
    note(streamOf(self), "queryInterface");
    *obj = nullptr;
    return kNoInterface;
}

static uint32 streamAddRef(IBStream* self)
{
    note(streamOf(self), "addRef");
    return 1;
}

static uint32 streamRelease(IBStream* self)
{
    note(streamOf(self), "release");
    return 1;
}

static tresult streamRead(IBStream* self, void* buffer, int32 numBytes, int32* numBytesRead)
{
    MemoryStream& s = streamOf(self);
    char* to = static_cast<char*>(buffer);
    // Later reads are logged by their distance from the first buffer, so the log does not depend
    // on addresses. Reading 4 bytes and then 4 more right behind them gives "read(4@0) read(4@4)".
    if (s.firstReadBuffer == nullptr)
        s.firstReadBuffer = to;
    note(s, "read(%lld@%lld)", numBytes, static_cast<long long>(to - s.firstReadBuffer));
    ++s.reads;
    const int64 available = s.position < s.size ? s.size - s.position : 0;
    const int64 delivered = deliverable(s, numBytes < available ? numBytes : available);
    // size is the length the stream claims, heldCount what it can really copy. Over null content
    // with size 100, a read of 8 reports 8 and moves the position by 8, but copies nothing and
    // leaves the buffer as it was.
    int64 copied = s.position < heldCount(s) ? heldCount(s) - s.position : 0;
    if (copied > delivered)
        copied = delivered;
    if (copied > 0)
        std::memcpy(to, heldBytes(s) + s.position, static_cast<std::size_t>(copied));
    s.position += delivered;
    // overReport alters only the number told to the caller; the position moves by what was
    // delivered.
    if (numBytesRead != nullptr)
        *numBytesRead = static_cast<int32>(delivered) + s.overReport;
    // A short read gives kResultFalse although its bytes were delivered; a full one gives the
    // result chosen by the test.
    return delivered == numBytes ? s.readResult : kResultFalse;
}

// Into the stream's own bytes only: a write past them, or into a stream over
// bytes held elsewhere, is short.
static tresult streamWrite(IBStream* self, void* buffer, int32 numBytes, int32* numBytesWritten)
{
    MemoryStream& s = streamOf(self);
    note(s, "write(%lld)", numBytes);
    ++s.writes;
    const int64 room = s.content == nullptr ? static_cast<int64>(sizeof s.bytes) - s.position : 0;
    const int64 written = deliverable(s, numBytes < room ? numBytes : room);
    if (written > 0)
        std::memcpy(s.bytes + s.position, buffer, static_cast<std::size_t>(written));
    s.position += written;
    // Writing over earlier bytes leaves size alone; only going past the end extends it.
    if (s.position > s.size)
        s.size = s.position;
    if (numBytesWritten != nullptr)
        *numBytesWritten = static_cast<int32>(written);
    return written == numBytes ? kResultOk : kResultFalse;
}

// Anywhere within the stream; a position outside it is refused.
static tresult streamSeek(IBStream* self, int64 pos, int32 mode, int64* result)
{
    MemoryStream& s = streamOf(self);
    const char* modeName = mode == kIBSeekSet ? "set" : mode == kIBSeekCur ? "cur" : mode == kIBSeekEnd ? "end" : "?";
    char format[32];
    // The doubled percent sign leaves a %lld in the result, so this builds the format that note
    // fills with pos, for example "seek(0,end,result)".
    std::snprintf(format, sizeof format, "seek(%%lld,%s%s)", modeName, result != nullptr ? ",result" : "");
    note(s, format, pos);
    if ((mode == kIBSeekEnd && s.failSeekEnd) || (mode == kIBSeekSet && s.failSeekSet))
        return kResultFalse;
    const int64 base = mode == kIBSeekSet ? 0 : mode == kIBSeekCur ? s.position : s.size;
    // The end itself is allowed: with size 8, 0 from the end gives 8, and 1 from the end is
    // refused with the position unchanged.
    if (base + pos < 0 || base + pos > s.size)
        return kResultFalse;
    s.position = base + pos;
    if (result != nullptr)
        *result = s.position;
    return kResultOk;
}

static tresult streamTell(IBStream* self, int64* pos)
{
    MemoryStream& s = streamOf(self);
    note(s, "tell");
    // A failed tell leaves *pos untouched. With tellLies set, a successful one gives toldLength
    // wherever the position is.
    if (s.failTell)
        return kResultFalse;
    *pos = s.tellLies ? s.toldLength : s.position;
    return kResultOk;
}

constexpr IBStreamVtbl memoryStreamVtbl = {
    .queryInterface = streamQueryInterface,
    .addRef = streamAddRef,
    .release = streamRelease,
    .read = streamRead,
    .write = streamWrite,
    .seek = streamSeek,
    .tell = streamTell,
};

static void memoryStreamClear(MemoryStream& stream)
{
    std::memset(&stream, 0, sizeof stream);
    stream.vtbl = &memoryStreamVtbl;
    // Must follow the memset, as the zero it leaves would make each read and write deliver
    // nothing.
    stream.deliverLimit = -1;
    stream.readResult = kResultOk;
}

void memoryStreamInit(MemoryStream& stream, const void* bytes, int64 size)
{
    if (size < 0 || size > static_cast<int64>(sizeof stream.bytes))
        std::abort();  // a test asking for more than the stream holds
    memoryStreamClear(stream);
    // Without bytes the stream still has the given size and reads as zeros.
    if (bytes != nullptr)
        std::memcpy(stream.bytes, bytes, static_cast<std::size_t>(size));
    stream.size = size;
}

void memoryStreamInitFloats(MemoryStream& stream, float cutoff, float q)
{
    const float values[2] = {cutoff, q};
    memoryStreamInit(stream, values, sizeof values);
}

MemoryStream memoryStreamOf(const void* bytes, int64 size)
{
    MemoryStream stream;
    memoryStreamInit(stream, bytes, size);
    return stream;
}

// The content is not copied, so it must outlive the stream.
MemoryStream memoryStreamOver(const void* content, int64 size)
{
    static const unsigned char nothing = 0;
    MemoryStream stream;
    memoryStreamClear(stream);
    // The address of nothing keeps content non-null, since null would select the stream's own
    // bytes. With contentSize 0 that byte is never read.
    stream.content = content != nullptr ? static_cast<const unsigned char*>(content) : &nothing;
    stream.contentSize = content != nullptr ? size : 0;
    stream.size = size;
    return stream;
}

IBStream* asStream(MemoryStream& stream)
{
    return reinterpret_cast<IBStream*>(&stream.vtbl);
}
