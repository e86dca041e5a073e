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

// A host stream, valid for the length of the state call it is passed to.
struct IBStreamVtbl {
    tresult (*queryInterface)(IBStream* self, const TUID iid, void** obj);
    uint32 (*addRef)(IBStream* self);
    uint32 (*release)(IBStream* self);
    tresult (*read)(IBStream* self, void* buffer, int32 numBytes, int32* numBytesRead);
    tresult (*write)(IBStream* self, void* buffer, int32 numBytes, int32* numBytesWritten);
    // result may be null.
    tresult (*seek)(IBStream* self, int64 pos, int32 mode, int64* result);
    tresult (*tell)(IBStream* self, int64* pos);
};

struct IBStream {
    const IBStreamVtbl* vtbl;
};

struct IParamValueQueue;

// The points of one parameter within a process block, in sample-offset order.
// Audio thread.
struct IParamValueQueueVtbl {
    tresult (*queryInterface)(IParamValueQueue* self, const TUID iid, void** obj);
    uint32 (*addRef)(IParamValueQueue* self);
    uint32 (*release)(IParamValueQueue* self);
    ParamID (*getParameterId)(IParamValueQueue* self);
    int32 (*getPointCount)(IParamValueQueue* self);
    tresult (*getPoint)(IParamValueQueue* self, int32 index, int32* sampleOffset, ParamValue* value);
    tresult (*addPoint)(IParamValueQueue* self, int32 sampleOffset, ParamValue value, int32* index);
};

struct IParamValueQueue {
    const IParamValueQueueVtbl* vtbl;
};

struct IParameterChanges;

// The queues of a process block, one per changed parameter. Audio thread.
struct IParameterChangesVtbl {
    tresult (*queryInterface)(IParameterChanges* self, const TUID iid, void** obj);
    uint32 (*addRef)(IParameterChanges* self);
    uint32 (*release)(IParameterChanges* self);
    int32 (*getParameterCount)(IParameterChanges* self);
    IParamValueQueue* (*getParameterData)(IParameterChanges* self, int32 index);
    IParamValueQueue* (*addParameterData)(IParameterChanges* self, const ParamID* id, int32* index);
};

struct IParameterChanges {
    const IParameterChangesVtbl* vtbl;
};

struct IComponentHandler;

// The host's side of the controller: edits and restart requests. Main thread.
struct IComponentHandlerVtbl {
    tresult (*queryInterface)(IComponentHandler* self, const TUID iid, void** obj);
    uint32 (*addRef)(IComponentHandler* self);
    uint32 (*release)(IComponentHandler* self);
    tresult (*beginEdit)(IComponentHandler* self, ParamID id);
    tresult (*performEdit)(IComponentHandler* self, ParamID id, ParamValue valueNormalized);
    tresult (*endEdit)(IComponentHandler* self, ParamID id);
    tresult (*restartComponent)(IComponentHandler* self, int32 flags);
};

struct IComponentHandler {
    const IComponentHandlerVtbl* vtbl;
};

QM_SLOT(IBStreamVtbl, tell, 6);
QM_SLOT(IParamValueQueueVtbl, addPoint, 6);
QM_SLOT(IParameterChangesVtbl, addParameterData, 5);
QM_SLOT(IComponentHandlerVtbl, restartComponent, 6);
