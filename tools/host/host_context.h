// The host's two long-lived objects that the plug-in holds on to: the context
// given to initialize, and the component handler given to the controller. Both
// belong to the host, which keeps them for as long as the plug-in's objects live;
// they count the references the plug-in takes so that a host can see them all
// given back.
#pragma once

#include "host/param_changes.h"
#include "vst3/host.h"

// The context a host passes to initialize: the plug-in may ask it for host
// interfaces; this host offers none beyond FUnknown.
struct HostContext {
    const FUnknownVtbl* vtbl;
    int32 refCount;  // 1 after init: the host's own
    int32 calls;     // every call the plug-in has made on it
};

void hostContextInit(HostContext& context);
FUnknown* asUnknown(HostContext& context);

// The controller's way back to the host. An edit the controller performs goes to
// the processor as a point at the start of its next block, in edits (when set);
// gestures need nothing of an offline host, and a restart request is taken in
// and needs nothing either: this host shows no parameter view to refresh and
// compensates no latency.
struct HostHandler {
    const IComponentHandlerVtbl* vtbl;
    int32 refCount;  // 1 after init: the host's own
    HostParamChanges* edits;
};

void hostHandlerInit(HostHandler& handler, HostParamChanges* edits = nullptr);
IComponentHandler* asHandler(HostHandler& handler);
