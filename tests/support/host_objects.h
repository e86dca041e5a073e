// The host's side of the interfaces the plug-in calls, as small test objects: a
// memory stream for states, a component handler and a host context that count what
// is done to them, and the parameter changes of a process block. All of them live
// on the test's stack; their reference counts are only watched, never acted on.
#pragma once

#include <algorithm>
#include <cstring>
#include <deque>
#include <utility>
#include <vector>

#include "vst3/host.h"

// queryInterface of a test object that offers FUnknown and one interface of its
// own, and counts nothing.
template <class Interface>
tresult answerQuery(Interface* self, const TUID iid, const Uid& own, void** obj)
{
    // One pointer can answer for both interfaces because each table here starts with
    // queryInterface, addRef and release, the whole of FUnknown. No reference is added, so an
    // object that counts them does so after a granted answer.
    bool known = uidEquals(iid, kFUnknownIid) || uidEquals(iid, own);
    *obj = known ? self : nullptr;
    return known ? kResultOk : kNoInterface;
}

// ---------------------------------------------------------------------------
// A host stream over a byte vector, as hosts hand one to getState, setState and
// setComponentState.

struct MemoryStream : IBStream {
    std::vector<char> data;
    // May lie beyond the end of data after a seek: a read there delivers nothing, and a write
    // first fills the gap with zeros.
    int64 position = 0;
    // A read delivers at most this many bytes (fewer than asked: a short read).
    int32 readLimit = 0x7FFFFFFF;
    // Counts each call of read, including those that deliver no bytes.
    int32 readCalls = 0;

    // The base part holds only the address of the static table, so a copied or moved stream still
    // works through the same functions.
    MemoryStream() : IBStream{&table} {}
    explicit MemoryStream(std::vector<char> bytes) : IBStream{&table}, data(std::move(bytes)) {}

    // Makes a stream of the values' raw bytes in the machine's own byte order, with the position
    // at the start. Two floats give 8 bytes. As memcpy takes them, Value must be trivially
    // copyable.
    template <class Value, std::size_t count>
    static MemoryStream holding(const Value (&values)[count])
    {
        std::vector<char> bytes(sizeof values);
        std::memcpy(bytes.data(), values, sizeof values);
        return MemoryStream(std::move(bytes));
    }

private:
    // The cast holds only for a pointer that came from a MemoryStream, which is the case for calls
    // made through its own table.
    static MemoryStream* of(IBStream* self) { return static_cast<MemoryStream*>(self); }

    static tresult queryInterface(IBStream* self, const TUID iid, void** obj)
    {
        return answerQuery(self, iid, kIBStreamIid, obj);
    }
    static uint32 addRef(IBStream*) { return 1; }
    static uint32 release(IBStream*) { return 1; }

    static tresult read(IBStream* self, void* buffer, int32 numBytes, int32* numBytesRead)
    {
        MemoryStream* s = of(self);
        s->readCalls += 1;
        int64 available = static_cast<int64>(s->data.size()) - s->position;
        // The smallest of the three limits counts. With 8 bytes of data, position 4, 8 bytes asked
        // for and a readLimit of 3, the candidates are 8, 4 and 3, so 3 are delivered. A position
        // past the end makes available negative, and the outer max turns that into 0.
        int64 count = std::max<int64>(0, std::min<int64>({numBytes, available, s->readLimit}));
        if (count > 0)
            std::memcpy(buffer, s->data.data() + s->position, static_cast<std::size_t>(count));
        s->position += count;
        if (numBytesRead != nullptr)
            *numBytesRead = static_cast<int32>(count);
        // A short read is still kResultOk, even at the end of the data; only numBytesRead tells
        // the caller how much arrived.
        return kResultOk;
    }

    static tresult write(IBStream* self, void* buffer, int32 numBytes, int32* numBytesWritten)
    {
        MemoryStream* s = of(self);
        // Refused before the casts below, where a negative count would turn into a huge unsigned
        // one.
        if (numBytes < 0)
            return kInvalidArgument;
        std::size_t end = static_cast<std::size_t>(s->position) + static_cast<std::size_t>(numBytes);
        // The vector only grows, so a write in the middle overwrites in place and keeps what
        // follows. With 4 bytes held and position 6, writing 2 bytes resizes to 8 and leaves bytes
        // 4 and 5 zero.
        if (s->data.size() < end)
            s->data.resize(end);
        std::memcpy(s->data.data() + s->position, buffer, static_cast<std::size_t>(numBytes));
        s->position = static_cast<int64>(end);
        if (numBytesWritten != nullptr)
            *numBytesWritten = numBytes;
        return kResultOk;
    }

    static tresult seek(IBStream* self, int64 pos, int32 mode, int64* result)
    {
        MemoryStream* s = of(self);
        int64 base = mode == kIBSeekSet ? 0 : mode == kIBSeekCur ? s->position : static_cast<int64>(s->data.size());
        // An unknown mode has taken the end as its base above, but is refused here before the
        // position changes. Only positions before the start are out of range: with 8 bytes, -8
        // from the end gives 0, and -9 is refused.
        if (mode < kIBSeekSet || mode > kIBSeekEnd || base + pos < 0)
            return kInvalidArgument;
        s->position = base + pos;
        if (result != nullptr)
            *result = s->position;
        return kResultOk;
    }

    static tresult tell(IBStream* self, int64* pos)
    {
        *pos = of(self)->position;
        return kResultOk;
    }

    // The entries are matched by place, so their order must be that of the fields of IBStreamVtbl.
    static constexpr IBStreamVtbl table = {queryInterface, addRef, release, read, write, seek, tell};
};

// ---------------------------------------------------------------------------
// A component handler that counts references and any edit it is asked for.

struct CountingHandler : IComponentHandler {
    int32 refCount = 1;  // the host's own reference
    // The sum of the begin, perform, end and restart calls, without telling them apart.
    int32 editCalls = 0;

    CountingHandler() : IComponentHandler{&table} {}

private:
    static CountingHandler* of(IComponentHandler* self) { return static_cast<CountingHandler*>(self); }

    static tresult queryInterface(IComponentHandler* self, const TUID iid, void** obj)
    {
        // answerQuery counts nothing, so the reference that goes with a granted pointer is added
        // here; a refused query leaves refCount as it was.
        tresult result = answerQuery(self, iid, kIComponentHandlerIid, obj);
        if (result == kResultOk)
            of(self)->refCount += 1;
        return result;
    }
    static uint32 addRef(IComponentHandler* self) { return static_cast<uint32>(++of(self)->refCount); }
    // Nothing is destroyed at zero. A test can compare refCount with the initial 1 to see whether
    // the references taken were given back.
    static uint32 release(IComponentHandler* self) { return static_cast<uint32>(--of(self)->refCount); }
    static tresult beginEdit(IComponentHandler* self, ParamID) { return edit(self); }
    static tresult performEdit(IComponentHandler* self, ParamID, ParamValue) { return edit(self); }
    static tresult endEdit(IComponentHandler* self, ParamID) { return edit(self); }
    static tresult restartComponent(IComponentHandler* self, int32) { return edit(self); }
    static tresult edit(IComponentHandler* self)
    {
        of(self)->editCalls += 1;
        return kResultOk;
    }

    static constexpr IComponentHandlerVtbl table = {queryInterface, addRef, release, beginEdit,
                                                    performEdit, endEdit, restartComponent};
};

// ---------------------------------------------------------------------------
// The host context given to initialize: the plug-in stores it and must never call it.

struct HostContext : FUnknown {
    // Stays 0 as long as none of the three functions is called.
    int32 calls = 0;

    HostContext() : FUnknown{&table} {}

private:
    static HostContext* of(FUnknown* self) { return static_cast<HostContext*>(self); }
    static tresult queryInterface(FUnknown* self, const TUID, void** obj)
    {
        of(self)->calls += 1;
        *obj = nullptr;
        return kNoInterface;
    }
    // addRef and release both count up, so a matched pair leaves 2 rather than cancelling out. The
    // value returned is the number of calls, not of references.
    static uint32 addRef(FUnknown* self) { return static_cast<uint32>(++of(self)->calls); }
    static uint32 release(FUnknown* self) { return static_cast<uint32>(++of(self)->calls); }

    static constexpr FUnknownVtbl table = {queryInterface, addRef, release};
};

// ---------------------------------------------------------------------------
// The parameter changes of one process block: one queue per parameter, points in
// sample-offset order.

struct HostQueue : IParamValueQueue {
    ParamID id;
    // Each pair is a sample offset and its value. The order is that of adding; nothing here sorts,
    // so whoever fills the queue keeps the offsets ascending.
    std::vector<std::pair<int32, ParamValue>> points;

    explicit HostQueue(ParamID paramId) : IParamValueQueue{&table}, id(paramId) {}

private:
    static HostQueue* of(IParamValueQueue* self) { return static_cast<HostQueue*>(self); }

    static tresult queryInterface(IParamValueQueue* self, const TUID iid, void** obj)
    {
        return answerQuery(self, iid, kIParamValueQueueIid, obj);
    }
    static uint32 addRef(IParamValueQueue*) { return 1; }
    static uint32 release(IParamValueQueue*) { return 1; }
    static ParamID getParameterId(IParamValueQueue* self) { return of(self)->id; }
    static int32 getPointCount(IParamValueQueue* self) { return static_cast<int32>(of(self)->points.size()); }

    static tresult getPoint(IParamValueQueue* self, int32 index, int32* sampleOffset, ParamValue* value)
    {
        auto& points = of(self)->points;
        // The negative test comes first because the cast would turn -1 into a very large index. On
        // a refusal both outputs keep what they held.
        if (index < 0 || static_cast<std::size_t>(index) >= points.size())
            return kInvalidArgument;
        *sampleOffset = points[static_cast<std::size_t>(index)].first;
        *value = points[static_cast<std::size_t>(index)].second;
        return kResultOk;
    }

    // Appends without looking at the offset, so the index reported is that of the last point: 0
    // for the first one added.
    static tresult addPoint(IParamValueQueue* self, int32 sampleOffset, ParamValue value, int32* index)
    {
        auto& points = of(self)->points;
        points.emplace_back(sampleOffset, value);
        if (index != nullptr)
            *index = static_cast<int32>(points.size() - 1);
        return kResultOk;
    }

    static constexpr IParamValueQueueVtbl table = {queryInterface, addRef,   release, getParameterId,
                                                   getPointCount,  getPoint, addPoint};
};

// Holds the queues by value, so pointers from getParameterData and addParameterData are good only
// while this object lives. A queue's place in the deque is its parameter index.
struct HostParameterChanges : IParameterChanges {
    // A deque: the queues handed out keep their addresses while others are added.
    std::deque<HostQueue> queues;

    HostParameterChanges() : IParameterChanges{&table} {}

    // Adds a point to the queue of id, making the queue if needed.
    void add(ParamID id, int32 sampleOffset, ParamValue value)
    {
        queueOf(id).points.emplace_back(sampleOffset, value);
    }

private:
    static HostParameterChanges* of(IParameterChanges* self) { return static_cast<HostParameterChanges*>(self); }

    // Finds the queue by address, not by id. It must be an element of queues, since the loop ends
    // only when it meets that element.
    int32 indexOf(const HostQueue& queue) const
    {
        int32 index = 0;
        while (&queues[static_cast<std::size_t>(index)] != &queue)
            index += 1;
        return index;
    }

    // The test's add and the plug-in's addParameterData both look up here first, which keeps them
    // to one queue per id.
    HostQueue& queueOf(ParamID id)
    {
        for (HostQueue& queue : queues)
            if (queue.id == id)
                return queue;
        // The new queue goes to the end, so the indexes of the earlier ones do not change.
        return queues.emplace_back(id);
    }

    static tresult queryInterface(IParameterChanges* self, const TUID iid, void** obj)
    {
        return answerQuery(self, iid, kIParameterChangesIid, obj);
    }
    static uint32 addRef(IParameterChanges*) { return 1; }
    static uint32 release(IParameterChanges*) { return 1; }
    static int32 getParameterCount(IParameterChanges* self) { return static_cast<int32>(of(self)->queues.size()); }

    static IParamValueQueue* getParameterData(IParameterChanges* self, int32 index)
    {
        auto& queues = of(self)->queues;
        if (index < 0 || static_cast<std::size_t>(index) >= queues.size())
            return nullptr;
        return &queues[static_cast<std::size_t>(index)];
    }

    // An id that already has a queue gets that queue back. With ids 5 and 9 present, asking for 5
    // reports index 0 and adds nothing, while asking for 7 makes a queue at index 2.
    static IParamValueQueue* addParameterData(IParameterChanges* self, const ParamID* id, int32* index)
    {
        HostParameterChanges* changes = of(self);
        HostQueue& queue = changes->queueOf(*id);
        if (index != nullptr)
            *index = changes->indexOf(queue);
        return &queue;
    }

    static constexpr IParameterChangesVtbl table = {queryInterface,    addRef,          release,
                                                    getParameterCount, getParameterData, addParameterData};
};
