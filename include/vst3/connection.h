// IConnectionPoint: the link between a processor and its controller for
// messages of their own. Hosts ask both objects for it and connect the two when
// both answer; this plug-in offers it on neither, so only a host implements or
// calls it.
#pragma once

#include "vst3/base.h"

struct IConnectionPoint;
struct IMessage;

struct IConnectionPointVtbl {
    tresult (*queryInterface)(IConnectionPoint* self, const TUID iid, void** obj);
    uint32 (*addRef)(IConnectionPoint* self);
    uint32 (*release)(IConnectionPoint* self);
    tresult (*connect)(IConnectionPoint* self, IConnectionPoint* other);
    tresult (*disconnect)(IConnectionPoint* self, IConnectionPoint* other);
    tresult (*notify)(IConnectionPoint* self, IMessage* message);
};

struct IConnectionPoint {
    const IConnectionPointVtbl* vtbl;
};

QM_SLOT(IConnectionPointVtbl, notify, 5);
