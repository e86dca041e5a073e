// Interfaces the host implements and the plug-in calls: the byte stream of a saved
// state, the parameter changes of a process block, and the controller's handler.
#pragma once

#include "vst3/base.h"

using ParamID = uint32;
using ParamValue = double;

inline constexpr Uid kIBStreamIid = makeUid(0xC3BF6EA2, 0x30994752, 0x9B6BF990, 0x1EE33E9B);
inline constexpr Uid kIParameterChangesIid = makeUid(0xA4779663, 0x0BB64A56, 0xB44384A8, 0x466FEB9D);
inline constexpr Uid kIParamValueQueueIid = makeUid(0x01263A18, 0xED074F6F, 0x98C9D356, 0x4686F9BA);
inline constexpr Uid kIComponentHandlerIid = makeUid(0x93A0BEA3, 0x0BD045DB, 0x8E890B0C, 0xC1E46AC6);

// IBStream seek modes.
inline constexpr int32 kIBSeekSet = 0;
inline constexpr int32 kIBSeekCur = 1;
inline constexpr int32 kIBSeekEnd = 2;

struct IBStream;

// A host stream, valid for the length of the state call it is passed to, on the
// thread of that call.
struct IBStreamVtbl {
    // [any thread, during the state call]
    tresult (*queryInterface)(IBStream* self, const TUID iid, void** obj);
    // [any thread, during the state call]
    uint32 (*addRef)(IBStream* self);
    // [any thread, during the state call]
    uint32 (*release)(IBStream* self);
    // [any thread, during the state call]
    // Copies up to numBytes from the position on; numBytesRead (may be null) gets how
    // many.
    tresult (*read)(IBStream* self, void* buffer, int32 numBytes, int32* numBytesRead);
    // [any thread, during the state call]
    // numBytesWritten (may be null) gets how many of numBytes were taken.
    tresult (*write)(IBStream* self, void* buffer, int32 numBytes, int32* numBytesWritten);
    // [any thread, during the state call]
    // mode is a kIBSeek value; result (may be null) gets the new position.
    tresult (*seek)(IBStream* self, int64 pos, int32 mode, int64* result);
    // [any thread, during the state call]
    tresult (*tell)(IBStream* self, int64* pos);
};

struct IBStream {
    const IBStreamVtbl* vtbl;
};

QM_FUNKNOWN_SLOTS(IBStreamVtbl);
QM_SLOT(IBStreamVtbl, read, 3);
QM_SLOT(IBStreamVtbl, write, 4);
QM_SLOT(IBStreamVtbl, seek, 5);
QM_SLOT(IBStreamVtbl, tell, 6);
QM_SLOT_COUNT(IBStreamVtbl, 7);

struct IParamValueQueue;

// The points of one parameter within a process block, in sample-offset order,
// valid for the length of the process call that passes them.
struct IParamValueQueueVtbl {
    // [audio thread, during process]
    tresult (*queryInterface)(IParamValueQueue* self, const TUID iid, void** obj);
    // [audio thread, during process]
    uint32 (*addRef)(IParamValueQueue* self);
    // [audio thread, during process]
    uint32 (*release)(IParamValueQueue* self);
    // [audio thread, during process]
    ParamID (*getParameterId)(IParamValueQueue* self);
    // [audio thread, during process]
    int32 (*getPointCount)(IParamValueQueue* self);
    // [audio thread, during process]
    // The point's offset in the block and its normalised value.
    tresult (*getPoint)(IParamValueQueue* self, int32 index, int32* sampleOffset, ParamValue* value);
    // [audio thread, during process]
    // Output changes only.
    tresult (*addPoint)(IParamValueQueue* self, int32 sampleOffset, ParamValue value, int32* index);
};

struct IParamValueQueue {
    const IParamValueQueueVtbl* vtbl;
};

QM_FUNKNOWN_SLOTS(IParamValueQueueVtbl);
QM_SLOT(IParamValueQueueVtbl, getParameterId, 3);
QM_SLOT(IParamValueQueueVtbl, getPointCount, 4);
QM_SLOT(IParamValueQueueVtbl, getPoint, 5);
QM_SLOT(IParamValueQueueVtbl, addPoint, 6);
QM_SLOT_COUNT(IParamValueQueueVtbl, 7);

struct IParameterChanges;

// The queues of a process block, one per changed parameter, valid for the length
// of the process call that passes them.
struct IParameterChangesVtbl {
    // [audio thread, during process]
    tresult (*queryInterface)(IParameterChanges* self, const TUID iid, void** obj);
    // [audio thread, during process]
    uint32 (*addRef)(IParameterChanges* self);
    // [audio thread, during process]
    uint32 (*release)(IParameterChanges* self);
    // [audio thread, during process]
    int32 (*getParameterCount)(IParameterChanges* self);
    // [audio thread, during process]
    // Null for an index outside the count.
    IParamValueQueue* (*getParameterData)(IParameterChanges* self, int32 index);
    // [audio thread, during process]
    // Output changes only.
    IParamValueQueue* (*addParameterData)(IParameterChanges* self, const ParamID* id, int32* index);
};

struct IParameterChanges {
    const IParameterChangesVtbl* vtbl;
};

QM_FUNKNOWN_SLOTS(IParameterChangesVtbl);
QM_SLOT(IParameterChangesVtbl, getParameterCount, 3);
QM_SLOT(IParameterChangesVtbl, getParameterData, 4);
QM_SLOT(IParameterChangesVtbl, addParameterData, 5);
QM_SLOT_COUNT(IParameterChangesVtbl, 6);

struct IComponentHandler;

// The host's side of the controller: edits and restart requests. The controller
// holds it from setComponentHandler on.
struct IComponentHandlerVtbl {
    // [main thread, while held]
    tresult (*queryInterface)(IComponentHandler* self, const TUID iid, void** obj);
    // [main thread, while held]
    uint32 (*addRef)(IComponentHandler* self);
    // [main thread, while held]
    uint32 (*release)(IComponentHandler* self);
    // [main thread, while held]
    // A gesture on the parameter starts.
    tresult (*beginEdit)(IComponentHandler* self, ParamID id);
    // [main thread, while held, between beginEdit and endEdit]
    // The new value.
    tresult (*performEdit)(IComponentHandler* self, ParamID id, ParamValue valueNormalized);
    // [main thread, while held]
    // The gesture ends.
    tresult (*endEdit)(IComponentHandler* self, ParamID id);
    // [main thread, while held]
    // Asks the host to reload what flags names.
    tresult (*restartComponent)(IComponentHandler* self, int32 flags);
};

struct IComponentHandler {
    const IComponentHandlerVtbl* vtbl;
};

QM_FUNKNOWN_SLOTS(IComponentHandlerVtbl);
QM_SLOT(IComponentHandlerVtbl, beginEdit, 3);
QM_SLOT(IComponentHandlerVtbl, performEdit, 4);
QM_SLOT(IComponentHandlerVtbl, endEdit, 5);
QM_SLOT(IComponentHandlerVtbl, restartComponent, 6);
QM_SLOT_COUNT(IComponentHandlerVtbl, 7);
