// The host's side of the plug-in's calls where a test needs more than the host
// library's objects (tools/host: HostContext, HostHandler, HostParamChanges,
// HostStream) give, which every other test uses. Written as a host writes them:
// plain records that begin with a pointer to a static function table, each made
// ready by its init function. They live on the test's stack and none of them
// allocates, so the heap counts of the tests see the plug-in alone. Reference
// counts are watched where a test needs them, never acted on.
#pragma once

#include <cstddef>

#include "support/memory_stream.h"
#include "vst3/component.h"

// ---------------------------------------------------------------------------
// Parameter changes of one block: queues of points, as a host fills them.
// Beyond HostParamChanges: a log of the plug-in's calls and the points it read,
// a look into the audio thread at each getParameterCount, and queues exactly as
// the test lays them out (points in any order, one ID in two queues, null
// queues, counts that differ from what is held, a getPoint that fails).

struct QueuePoint {
    int32 offset;
    ParamValue value;
};

inline constexpr int32 maxQueuePoints = 8;

struct ParamChanges;

struct ParamQueue {
    const IParamValueQueueVtbl* vtbl;
    ParamChanges* owner;  // whose call log the queue's calls go to; set when added
    ParamID id;
    int32 pointCount;  // what getPointCount reports
    QueuePoint points[maxQueuePoints];
    tresult getPointResult;
    // The indexes of the points read, in order, and how many.
    int32 pointsRead[maxQueuePoints];
    int32 readCount;
};

inline constexpr int32 maxQueues = 8;

struct ParamChanges {
    const IParameterChangesVtbl* vtbl;
    int32 count;  // what getParameterCount reports
    IParamValueQueue* queues[maxQueues];
    // Called at each getParameterCount, once per intake: a look at the audio
    // thread from inside the call.
    void (*onCount)(ParamChanges& changes, void* context);
    void* context;
    int32 countCalls;
    // The host calls of all intakes, one letter each: C getParameterCount,
    // D getParameterData, N getPointCount, P getPoint, I getParameterId.
    char calls[64];
    int32 callCount;
};

void paramQueueInit(ParamQueue& queue, ParamID id);
void paramQueueAdd(ParamQueue& queue, int32 offset, ParamValue value);
IParamValueQueue* asQueue(ParamQueue& queue);

void paramChangesInit(ParamChanges& changes);
// Appends a queue (or a null queue) to the changes.
void paramChangesAdd(ParamChanges& changes, ParamQueue* queue);
IParameterChanges* asChanges(ParamChanges& changes);

// ---------------------------------------------------------------------------
// A component handler that counts the references it is given and every call of
// its four edit slots. Beyond HostHandler, which takes gestures and restart
// requests without a trace: a test sees each of them. It answers queryInterface
// for FUnknown and IComponentHandler.

struct CountingHandler {
    const IComponentHandlerVtbl* vtbl;
    int32 refCount;  // 1 after init: the host's own reference
    int32 editCalls;
};

void countingHandlerInit(CountingHandler& handler);
IComponentHandler* asHandler(CountingHandler& handler);
