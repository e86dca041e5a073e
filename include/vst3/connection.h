// IConnectionPoint: the link between a processor and its controller for
// messages of their own. Hosts ask both objects for it and connect the two when
// both answer; this plug-in offers it on neither, so only a host implements or
// calls it.
#pragma once

#include "vst3/base.h"

struct IConnectionPoint;
struct IMessage;

struct IConnectionPointVtbl {
    // [main thread, any state]
    tresult (*queryInterface)(IConnectionPoint* self, const TUID iid, void** obj);
    // [main thread, any state]
    uint32 (*addRef)(IConnectionPoint* self);
    // [main thread, any state]
    uint32 (*release)(IConnectionPoint* self);
    // [main thread, initialised]
    // The other object's point, to send messages to.
    tresult (*connect)(IConnectionPoint* self, IConnectionPoint* other);
    // [main thread, initialised, connected]
    tresult (*disconnect)(IConnectionPoint* self, IConnectionPoint* other);
    // [main thread, initialised, connected]
    // A message from the other object.
    tresult (*notify)(IConnectionPoint* self, IMessage* message);
};

struct IConnectionPoint {
    const IConnectionPointVtbl* vtbl;
};

QM_FUNKNOWN_SLOTS(IConnectionPointVtbl);
QM_SLOT(IConnectionPointVtbl, connect, 3);
QM_SLOT(IConnectionPointVtbl, disconnect, 4);
QM_SLOT(IConnectionPointVtbl, notify, 5);
QM_SLOT_COUNT(IConnectionPointVtbl, 6);
