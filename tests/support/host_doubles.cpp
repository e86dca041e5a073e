/*
 * Answers the plug-in's calls on three host interfaces with static functions that work on plain
 * records. An interface pointer is the address of a record's vtbl field; queueOf, changesOf and
 * handlerOf lead back from it to the record, whose fields give the answer and take the counts. A
 * queue logs into the ParamChanges it was added to, so one string shows the order of calls across
 * both interfaces. Each record has to pass through its init function first, and queues are linked
 * by paramChangesAdd.
 */
#include "support/host_doubles.h"

#include <cstring>

#include "quillmere/record.h"

// The FUnknown slots of the records that answer no query and whose reference
// count the tests do not watch.
template <class Interface>
static tresult offersNothing(Interface*, const TUID, void** obj)
{
    *obj = nullptr;
    return kNoInterface;
}

// The answer is the same for addRef and release, so the count a caller sees never reaches 0.
template <class Interface>
static uint32 countsNothing(Interface*)
{
    return 1;
}

// ---------------------------------------------------------------------------
// ParamQueue and ParamChanges

static void logCall(ParamChanges* changes, char call)
{
    // The last byte of calls is never written and stays the zero that paramChangesInit put there,
    // so the log is always a terminated string: 63 letters fit in the 64 bytes, and later calls
    // are dropped. A queue not yet added has a null owner and logs nothing.
    if (changes != nullptr && changes->callCount < static_cast<int32>(sizeof changes->calls) - 1)
        changes->calls[changes->callCount++] = call;
}

static ParamQueue& queueOf(IParamValueQueue* self)
{
    return *recordOf<ParamQueue>(self, offsetof(ParamQueue, vtbl));
}

static ParamID queueGetParameterId(IParamValueQueue* self)
{
    ParamQueue& q = queueOf(self);
    logCall(q.owner, 'I');
    return q.id;
}

static int32 queueGetPointCount(IParamValueQueue* self)
{
    ParamQueue& q = queueOf(self);
    logCall(q.owner, 'N');
    return q.pointCount;
}

static tresult queueGetPoint(IParamValueQueue* self, int32 index, int32* sampleOffset, ParamValue* value)
{
    ParamQueue& q = queueOf(self);
    logCall(q.owner, 'P');
    // The index is noted before it is checked, so refused reads show up too; after 8 reads no more
    // are noted.
    if (q.readCount < maxQueuePoints)
        q.pointsRead[q.readCount++] = index;
    // A failure set by the test comes before the index check and leaves both outputs unwritten.
    if (q.getPointResult != kResultOk)
        return q.getPointResult;
    // pointCount may promise more than the array holds: with 10 set, indexes 8 and 9 are still
    // refused.
    if (index < 0 || index >= q.pointCount || index >= maxQueuePoints)
        return kInvalidArgument;
    *sampleOffset = q.points[index].offset;
    *value = q.points[index].value;
    return kResultOk;
}

static tresult queueAddPoint(IParamValueQueue*, int32, ParamValue, int32*)
{
    return kResultFalse;  // the processor only reads
}

constexpr IParamValueQueueVtbl paramQueueVtbl = {
    .queryInterface = offersNothing<IParamValueQueue>,
    .addRef = countsNothing<IParamValueQueue>,
    .release = countsNothing<IParamValueQueue>,
    .getParameterId = queueGetParameterId,
    .getPointCount = queueGetPointCount,
    .getPoint = queueGetPoint,
    .addPoint = queueAddPoint,
};

void paramQueueInit(ParamQueue& queue, ParamID id)
{
    std::memset(&queue, 0, sizeof queue);
    queue.vtbl = &paramQueueVtbl;
    queue.id = id;
    queue.getPointResult = kResultOk;
}

// Points keep the order of the calls: offsets 64 and then 0 are read back as index 0 and index 1,
// unsorted.
void paramQueueAdd(ParamQueue& queue, int32 offset, ParamValue value)
{
    queue.points[queue.pointCount++] = {offset, value};
}

IParamValueQueue* asQueue(ParamQueue& queue)
{
    return reinterpret_cast<IParamValueQueue*>(&queue.vtbl);
}

static ParamChanges& changesOf(IParameterChanges* self)
{
    return *recordOf<ParamChanges>(self, offsetof(ParamChanges, vtbl));
}

static int32 changesGetParameterCount(IParameterChanges* self)
{
    ParamChanges& c = changesOf(self);
    logCall(&c, 'C');
    ++c.countCalls;
    // Runs after the call is logged and counted but before count is read, so a callback that
    // changes count changes this very answer.
    if (c.onCount != nullptr)
        c.onCount(c, c.context);
    return c.count;
}

static IParamValueQueue* changesGetParameterData(IParameterChanges* self, int32 index)
{
    ParamChanges& c = changesOf(self);
    logCall(&c, 'D');
    // Null stands for an index out of range as well as for a null queue that was added.
    return index >= 0 && index < c.count && index < maxQueues ? c.queues[index] : nullptr;
}

static IParamValueQueue* changesAddParameterData(IParameterChanges*, const ParamID*, int32*)
{
    return nullptr;  // the processor only reads
}

constexpr IParameterChangesVtbl paramChangesVtbl = {
    .queryInterface = offersNothing<IParameterChanges>,
    .addRef = countsNothing<IParameterChanges>,
    .release = countsNothing<IParameterChanges>,
    .getParameterCount = changesGetParameterCount,
    .getParameterData = changesGetParameterData,
    .addParameterData = changesAddParameterData,
};

void paramChangesInit(ParamChanges& changes)
{
    std::memset(&changes, 0, sizeof changes);
    changes.vtbl = &paramChangesVtbl;
}

// A null queue takes up an index and raises count like any other. A queue added to a second
// ParamChanges logs there from then on.
void paramChangesAdd(ParamChanges& changes, ParamQueue* queue)
{
    if (queue != nullptr)
        queue->owner = &changes;
    changes.queues[changes.count++] = queue != nullptr ? asQueue(*queue) : nullptr;
}

IParameterChanges* asChanges(ParamChanges& changes)
{
    return reinterpret_cast<IParameterChanges*>(&changes.vtbl);
}

// ---------------------------------------------------------------------------
// CountingHandler

static CountingHandler& handlerOf(IComponentHandler* self)
{
    return *recordOf<CountingHandler>(self, offsetof(CountingHandler, vtbl));
}

static uint32 handlerAddRef(IComponentHandler* self)
{
    return static_cast<uint32>(++handlerOf(self).refCount);
}

static uint32 handlerRelease(IComponentHandler* self)
{
    // Reaching 0 destroys nothing, as the record is the test's own. From the 1 of init, an addRef
    // returns 2 and its release 1.
    return static_cast<uint32>(--handlerOf(self).refCount);
}

static tresult handlerQueryInterface(IComponentHandler* self, const TUID iid, void** obj)
{
    if (!uidEquals(iid, kFUnknownIid) && !uidEquals(iid, kIComponentHandlerIid)) {
        *obj = nullptr;
        return kNoInterface;
    }
    // The caller gets a reference of its own, to be released like one from addRef. The same
    // pointer serves both IDs.
    handlerAddRef(self);
    *obj = self;
    return kResultOk;
}

// The four slots share one counter: a beginEdit, performEdit and endEdit leave editCalls at 3,
// whatever their IDs and values.
static tresult handlerEdit(IComponentHandler* self)
{
    ++handlerOf(self).editCalls;
    return kResultOk;
}

static tresult handlerBeginEdit(IComponentHandler* self, ParamID)
{
    return handlerEdit(self);
}

static tresult handlerPerformEdit(IComponentHandler* self, ParamID, ParamValue)
{
    return handlerEdit(self);
}

static tresult handlerEndEdit(IComponentHandler* self, ParamID)
{
    return handlerEdit(self);
}

static tresult handlerRestartComponent(IComponentHandler* self, int32)
{
    return handlerEdit(self);
}

constexpr IComponentHandlerVtbl countingHandlerVtbl = {
    .queryInterface = handlerQueryInterface,
    .addRef = handlerAddRef,
    .release = handlerRelease,
    .beginEdit = handlerBeginEdit,
    .performEdit = handlerPerformEdit,
    .endEdit = handlerEndEdit,
    .restartComponent = handlerRestartComponent,
};

void countingHandlerInit(CountingHandler& handler)
{
    handler.vtbl = &countingHandlerVtbl;
    handler.refCount = 1;
    handler.editCalls = 0;
}

IComponentHandler* asHandler(CountingHandler& handler)
{
    return reinterpret_cast<IComponentHandler*>(&handler.vtbl);
}
