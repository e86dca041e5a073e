/*
 * Gives the plug-in the parameter changes of a block through VST3's interfaces, built by hand from
 * function tables. Each record holds a table pointer, and that field's address serves as the
 * interface pointer; the static functions work back from it to the record. Host and plug-in add
 * points by the same path: queueFor finds or takes a queue, queueAdd places the point.
 * hostChangesInit must run first, and from then on `used` alone tells which queues belong to the
 * current block.
 */
#include "host/param_changes.h"

#include <algorithm>
#include <new>

#include "host/host_unknown.h"
#include "quillmere/record.h"

// ---------------------------------------------------------------------------
// HostParamQueue

static HostParamQueue& queueOf(IParamValueQueue* self)
{
    return *recordOf<HostParamQueue>(self, offsetof(HostParamQueue, vtbl));
}

static IParamValueQueue* asQueue(HostParamQueue& queue)
{
    // An interface pointer must lead to memory that begins with the table pointer, hence the
    // field's address; queueOf reverses this.
    return reinterpret_cast<IParamValueQueue*>(&queue.vtbl);
}

static tresult queueQueryInterface(IParamValueQueue* self, const TUID iid, void** obj)
{
    return answerQuery(self, iid, obj, kIParamValueQueueIid);
}

static ParamID queueGetParameterId(IParamValueQueue* self)
{
    return queueOf(self).id;
}

static int32 queueGetPointCount(IParamValueQueue* self)
{
    return static_cast<int32>(queueOf(self).points.size());
}

static tresult queueGetPoint(IParamValueQueue* self, int32 index, int32* sampleOffset, ParamValue* value)
{
    const HostParamQueue& q = queueOf(self);
    // Everything is checked before either output is written, so a refused call leaves both
    // untouched.
    if (index < 0 || index >= static_cast<int32>(q.points.size()) || sampleOffset == nullptr || value == nullptr)
        return kInvalidArgument;
    *sampleOffset = q.points[static_cast<size_t>(index)].offset;
    *value = q.points[static_cast<size_t>(index)].value;
    return kResultOk;
}

// Keeps the points in offset order; a second point at one offset replaces the first.
static int32 queueAdd(HostParamQueue& q, int32 offset, ParamValue value)
{
    // Finds the first point not before offset. With points at 0 and 64, offset 32 is inserted at
    // index 1, while offset 64 only overwrites the value already at index 1.
    auto at = std::lower_bound(q.points.begin(), q.points.end(), offset,
                               [](const HostPoint& point, int32 o) { return point.offset < o; });
    if (at != q.points.end() && at->offset == offset)
        at->value = value;
    else
        at = q.points.insert(at, HostPoint{offset, value});
    // The index holds only until a point with a smaller offset is inserted and shifts this one.
    return static_cast<int32>(at - q.points.begin());
}

static tresult queueAddPoint(IParamValueQueue* self, int32 sampleOffset, ParamValue value, int32* index)
{
    try {
        const int32 at = queueAdd(queueOf(self), sampleOffset, value);
        if (index != nullptr)
            *index = at;
        return kResultOk;
    } catch (const std::bad_alloc&) {
        return kOutOfMemory;  // nothing may be thrown back into the plug-in
    }
}

// The queues are elements of the vector in HostParamChanges and live as long as it does, whatever
// references the plug-in takes or releases.
constexpr IParamValueQueueVtbl hostQueueVtbl = {
    .queryInterface = queueQueryInterface,
    .addRef = countsNothing<IParamValueQueue>,
    .release = countsNothing<IParamValueQueue>,
    .getParameterId = queueGetParameterId,
    .getPointCount = queueGetPointCount,
    .getPoint = queueGetPoint,
    .addPoint = queueAddPoint,
};

// ---------------------------------------------------------------------------
// HostParamChanges

static HostParamChanges& changesOf(IParameterChanges* self)
{
    return *recordOf<HostParamChanges>(self, offsetof(HostParamChanges, vtbl));
}

// The queue of id in this block, taking a free one for a new id; null when none is free.
static HostParamQueue* queueFor(HostParamChanges& c, ParamID id, int32* index)
{
    // Only queues in use are searched; those beyond still carry ids from earlier blocks.
    for (int32 i = 0; i < c.used; ++i) {
        if (c.queues[static_cast<size_t>(i)].id == id) {
            *index = i;
            return &c.queues[static_cast<size_t>(i)];
        }
    }
    if (c.used == static_cast<int32>(c.queues.size()))
        return nullptr;
    HostParamQueue& q = c.queues[static_cast<size_t>(c.used)];
    q.id = id;
    // hostChangesClear leaves old points behind, so they are dropped here when the queue is taken
    // again.
    q.points.clear();
    *index = c.used++;
    return &q;
}

static tresult changesQueryInterface(IParameterChanges* self, const TUID iid, void** obj)
{
    return answerQuery(self, iid, obj, kIParameterChangesIid);
}

static int32 changesGetParameterCount(IParameterChanges* self)
{
    return changesOf(self).used;
}

static IParamValueQueue* changesGetParameterData(IParameterChanges* self, int32 index)
{
    HostParamChanges& c = changesOf(self);
    // An index at or past `used` gives null even where a queue exists, as its contents are left
    // over from another block.
    return index >= 0 && index < c.used ? asQueue(c.queues[static_cast<size_t>(index)]) : nullptr;
}

static IParamValueQueue* changesAddParameterData(IParameterChanges* self, const ParamID* id, int32* index)
{
    int32 at = 0;
    // An id already in the block gets its existing queue back, so each parameter has one queue. A
    // null id and a full set both give null.
    HostParamQueue* q = id != nullptr ? queueFor(changesOf(self), *id, &at) : nullptr;
    if (q == nullptr)
        return nullptr;
    if (index != nullptr)
        *index = at;
    return asQueue(*q);
}

constexpr IParameterChangesVtbl hostChangesVtbl = {
    .queryInterface = changesQueryInterface,
    .addRef = countsNothing<IParameterChanges>,
    .release = countsNothing<IParameterChanges>,
    .getParameterCount = changesGetParameterCount,
    .getParameterData = changesGetParameterData,
    .addParameterData = changesAddParameterData,
};

void hostChangesInit(HostParamChanges& changes, int32 capacity)
{
    changes.vtbl = &hostChangesVtbl;
    // This rebuilds the vector, so interface pointers handed out earlier no longer hold. A
    // capacity of zero or less makes no queues, and every later add then fails.
    changes.queues.assign(static_cast<size_t>(capacity > 0 ? capacity : 0), HostParamQueue{&hostQueueVtbl, 0, {}});
    changes.used = 0;
}

void hostChangesClear(HostParamChanges& changes)
{
    // The queues stay where they are; queueFor empties each one when it is next taken.
    changes.used = 0;
}

bool hostChangesAddPoint(HostParamChanges& changes, ParamID id, int32 offset, ParamValue value)
{
    int32 index = 0;
    HostParamQueue* q = queueFor(changes, id, &index);
    if (q == nullptr)
        return false;
    // Running out of memory gives the same false as having no free queue.
    try {
        queueAdd(*q, offset, value);
        return true;
    } catch (const std::bad_alloc&) {
        return false;  // also called from the plug-in, through the component handler
    }
}

IParameterChanges* asChanges(HostParamChanges& changes)
{
    return reinterpret_cast<IParameterChanges*>(&changes.vtbl);
}
