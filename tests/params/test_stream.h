// A host's IBStream as a host would write it: a plain record with its function
// table, over bytes held elsewhere, with a switch for every way a stream can let
// its reader down. It logs the calls it gets, so a test can read what was asked.
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstring>

#include "quillmere/record.h"
#include "vst3/host.h"

struct TestStream {
    const IBStreamVtbl* vtbl;  // the interface pointer is the address of this field

    // What the stream holds: length bytes, of which the first contentSize are
    // content (the rest read as nothing is written: a stand-in for huge streams).
    const unsigned char* content;
    int64 contentSize;
    int64 length;
    int64 position;

    // The switches.
    bool failSeekEnd;
    bool failTell;
    bool failSeekSet;
    bool tellLies;          // tell reports toldLength rather than the position
    int64 toldLength;
    int32 deliverAtMost;    // a read delivers no more than this
    int32 overReport;       // added to the count a read reports
    tresult readResult;     // what read returns when it delivers all it was asked

    // The log: "seek(0,end) tell seek(0,set) read(8@0)", read offsets relative to
    // the first read's buffer.
    char log[256];
    const char* firstReadBuffer;
};

namespace test_stream_detail {

inline TestStream* recordOfStream(IBStream* self)
{
    return recordOf<TestStream>(self, offsetof(TestStream, vtbl));
}

inline void note(TestStream& s, const char* format, long long a = 0, long long b = 0)
{
    std::size_t used = std::strlen(s.log);
    if (used != 0 && used + 1 < sizeof s.log)
        s.log[used++] = ' ';
    std::snprintf(s.log + used, sizeof s.log - used, format, a, b);
}

inline tresult queryInterface(IBStream*, const TUID, void** obj)
{
    *obj = nullptr;
    return kNoInterface;
}

inline uint32 addRef(IBStream* self)
{
    note(*recordOfStream(self), "addRef");
    return 1;
}

inline uint32 release(IBStream* self)
{
    note(*recordOfStream(self), "release");
    return 1;
}

inline tresult read(IBStream* self, void* buffer, int32 numBytes, int32* numBytesRead)
{
    TestStream& s = *recordOfStream(self);
    char* to = static_cast<char*>(buffer);
    if (s.firstReadBuffer == nullptr)
        s.firstReadBuffer = to;
    note(s, "read(%lld@%lld)", numBytes, static_cast<long long>(to - s.firstReadBuffer));

    int64 available = s.position < s.length ? s.length - s.position : 0;
    int64 delivered = numBytes < available ? numBytes : available;
    if (delivered > s.deliverAtMost)
        delivered = s.deliverAtMost;
    if (delivered < 0)
        delivered = 0;
    int64 copied = s.position < s.contentSize ? s.contentSize - s.position : 0;
    if (copied > delivered)
        copied = delivered;
    if (copied > 0)
        std::memcpy(to, s.content + s.position, static_cast<std::size_t>(copied));
    s.position += delivered;
    if (numBytesRead != nullptr)
        *numBytesRead = static_cast<int32>(delivered) + s.overReport;
    return delivered == numBytes ? s.readResult : kResultFalse;
}

inline tresult write(IBStream* self, void*, int32 numBytes, int32* numBytesWritten)
{
    note(*recordOfStream(self), "write(%lld)", numBytes);
    if (numBytesWritten != nullptr)
        *numBytesWritten = 0;
    return kResultFalse;
}

inline tresult seek(IBStream* self, int64 pos, int32 mode, int64* result)
{
    TestStream& s = *recordOfStream(self);
    const char* modeName = mode == kIBSeekSet ? "set" : mode == kIBSeekCur ? "cur" : mode == kIBSeekEnd ? "end" : "?";
    char format[32];
    std::snprintf(format, sizeof format, "seek(%%lld,%s%s)", modeName, result != nullptr ? ",result" : "");
    note(s, format, pos);
    if ((mode == kIBSeekEnd && s.failSeekEnd) || (mode == kIBSeekSet && s.failSeekSet))
        return kResultFalse;
    int64 base = mode == kIBSeekSet ? 0 : mode == kIBSeekCur ? s.position : s.length;
    s.position = base + pos;
    if (result != nullptr)
        *result = s.position;
    return kResultOk;
}

inline tresult tell(IBStream* self, int64* pos)
{
    TestStream& s = *recordOfStream(self);
    note(s, "tell");
    if (s.failTell)
        return kResultFalse;
    *pos = s.tellLies ? s.toldLength : s.position;
    return kResultOk;
}

inline constexpr IBStreamVtbl vtbl = {
    .queryInterface = queryInterface,
    .addRef = addRef,
    .release = release,
    .read = read,
    .write = write,
    .seek = seek,
    .tell = tell,
};

}  // namespace test_stream_detail

// A well-behaved stream over size bytes, positioned at its start.
inline TestStream testStream(const void* content, int64 size)
{
    TestStream s{};
    s.vtbl = &test_stream_detail::vtbl;
    s.content = static_cast<const unsigned char*>(content);
    s.contentSize = size;
    s.length = size;
    s.deliverAtMost = 2147483647;
    s.readResult = kResultOk;
    return s;
}

inline IBStream* asIBStream(TestStream& s)
{
    return reinterpret_cast<IBStream*>(&s.vtbl);
}
