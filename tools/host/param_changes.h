// The parameter changes of one process block, as a host fills them: one queue per
// changed parameter, each holding points (a sample offset in the block and a
// normalised value) in offset order.
//
// The queues are made when the changes are, one for each parameter the plug-in
// has, so the interface pointers handed to the plug-in stay valid; clearing the
// changes for the next block keeps them. Their points live in vectors: this host
// renders offline, where a block may wait for the heap.
#pragma once

#include <vector>

#include "vst3/host.h"

struct HostPoint {
    int32 offset;
    ParamValue value;
};

struct HostParamQueue {
    const IParamValueQueueVtbl* vtbl;
    ParamID id;
    std::vector<HostPoint> points;
};

struct HostParamChanges {
    const IParameterChangesVtbl* vtbl;
    std::vector<HostParamQueue> queues;  // the first `used` carry this block's changes
    int32 used;
};

// Changes with room for capacity parameters, empty.
void hostChangesInit(HostParamChanges& changes, int32 capacity);
// Empties the changes for the next block.
void hostChangesClear(HostParamChanges& changes);
// Adds a point for id to its queue, taking a new queue for an id not yet in
// the block; a point at an offset the queue holds replaces it. False when every
// queue is taken by another parameter.
bool hostChangesAddPoint(HostParamChanges& changes, ParamID id, int32 offset, ParamValue value);
IParameterChanges* asChanges(HostParamChanges& changes);
