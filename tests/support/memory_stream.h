// A host's byte stream in memory, as hosts hand one to getState, setState and
// setComponentState, written as a host writes it: a plain record with its
// function table. It holds its own 64 bytes, or reads bytes held elsewhere; it
// has a switch for every way a host's stream can let its reader down, and it
// logs the calls it gets, so that a test can read what was asked. It allocates
// nothing, so the heap counts of the tests see the plug-in alone. A test that
// needs none of this hands the plug-in the host library's HostStream
// (tools/host), as a host would.
#pragma once

#include <cstddef>

#include "vst3/host.h"

struct MemoryStream {
    const IBStreamVtbl* vtbl;  // the interface pointer is the address of this field

    // What the stream holds: size bytes from position 0. They lie in bytes, or,
    // for a stream over bytes held elsewhere (memoryStreamOver), in content,
    // which it only reads. A size beyond the bytes held stands for a huge
    // stream: a read delivers the bytes past them without writing them.
    unsigned char bytes[64];
    const unsigned char* content;  // null for a stream of its own bytes
    int64 contentSize;
    int64 size;
    int64 position;

    // The switches.
    int32 deliverLimit;  // a read or a write delivers at most this many bytes; -1 for no limit
    int32 overReport;    // added to the count a read reports
    tresult readResult;  // what a read returns that delivers all it was asked
    bool failSeekEnd;
    bool failTell;
    bool failSeekSet;
    bool tellLies;  // tell reports toldLength rather than the position
    int64 toldLength;

    // The log: "seek(0,end) tell seek(0,set) read(8@0)", read offsets relative to
    // the first read's buffer; and the count of reads and writes.
    char log[256];
    const char* firstReadBuffer;
    int32 reads;
    int32 writes;
};

// A stream of its own, holding size bytes (at most 64; none for a null
// pointer), positioned at 0, with every switch off.
void memoryStreamInit(MemoryStream& stream, const void* bytes = nullptr, int64 size = 0);
// A stream holding the two floats of a blob.
void memoryStreamInitFloats(MemoryStream& stream, float cutoff, float q);
// The same as a value, for tables of cases; and a stream holding the bytes of
// values.
MemoryStream memoryStreamOf(const void* bytes, int64 size);
template <class Value, std::size_t count>
MemoryStream memoryStreamHolding(const Value (&values)[count])
{
    return memoryStreamOf(values, sizeof values);
}
// A stream over size bytes held by the caller, of any length, read only.
MemoryStream memoryStreamOver(const void* content, int64 size);

IBStream* asStream(MemoryStream& stream);
