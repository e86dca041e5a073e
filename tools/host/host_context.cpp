/*
 * The plug-in calls both objects here through C function tables: the interface pointer it holds is
 * the address of the record's vtbl field, and each slot that needs the record steps back from that
 * address to reach it. The init function has to run before the pointer is handed out, since it
 * fills in the table. Dropping the last reference frees nothing, because the caller owns the
 * storage.
 */
#include "host/host_context.h"

#include "host/host_unknown.h"
#include "quillmere/record.h"

// ---------------------------------------------------------------------------
// HostContext

static HostContext& contextOf(FUnknown* self)
{
    return *recordOf<HostContext>(self, offsetof(HostContext, vtbl));
}

static uint32 contextAddRef(FUnknown* self)
{
    HostContext& c = contextOf(self);
    ++c.calls;
    return static_cast<uint32>(++c.refCount);
}

// Returns the count that is left and destroys nothing at zero. After init, one addRef gives 2 and
// its release gives 1, so a count of 1 means that the plug-in has returned what it took.
static uint32 contextRelease(FUnknown* self)
{
    HostContext& c = contextOf(self);
    ++c.calls;
    return static_cast<uint32>(--c.refCount);
}

// Passing kFUnknownIid as the object's own interface makes FUnknown the sole one granted; any
// other request counts as a call but takes no reference.
static tresult contextQueryInterface(FUnknown* self, const TUID iid, void** obj)
{
    ++contextOf(self).calls;
    const tresult result = answerQuery(self, iid, obj, kFUnknownIid);
    // The count is raised directly because contextAddRef would also add a second call to calls.
    if (result == kResultOk)
        ++contextOf(self).refCount;
    return result;
}

constexpr FUnknownVtbl hostContextVtbl = {
    .queryInterface = contextQueryInterface,
    .addRef = contextAddRef,
    .release = contextRelease,
};

void hostContextInit(HostContext& context)
{
    context.vtbl = &hostContextVtbl;
    context.refCount = 1;
    context.calls = 0;
}

FUnknown* asUnknown(HostContext& context)
{
    return reinterpret_cast<FUnknown*>(&context.vtbl);
}

// ---------------------------------------------------------------------------
// HostHandler

static HostHandler& handlerOf(IComponentHandler* self)
{
    return *recordOf<HostHandler>(self, offsetof(HostHandler, vtbl));
}

static uint32 handlerAddRef(IComponentHandler* self)
{
    return static_cast<uint32>(++handlerOf(self).refCount);
}

static uint32 handlerRelease(IComponentHandler* self)
{
    return static_cast<uint32>(--handlerOf(self).refCount);
}

static tresult handlerQueryInterface(IComponentHandler* self, const TUID iid, void** obj)
{
    const tresult result = answerQuery(self, iid, obj, kIComponentHandlerIid);
    if (result == kResultOk)
        handlerAddRef(self);
    return result;
}

static tresult handlerGesture(IComponentHandler*, ParamID)
{
    return kResultOk;
}

// Without an edits list the edit is accepted and dropped. With one, it is added at sample offset
// 0, and a refusal by the list reaches the controller as kResultFalse.
static tresult handlerPerformEdit(IComponentHandler* self, ParamID id, ParamValue valueNormalized)
{
    HostParamChanges* edits = handlerOf(self).edits;
    if (edits == nullptr)
        return kResultOk;
    return hostChangesAddPoint(*edits, id, 0, valueNormalized) ? kResultOk : kResultFalse;
}

static tresult handlerRestartComponent(IComponentHandler*, int32)
{
    return kResultOk;
}

constexpr IComponentHandlerVtbl hostHandlerVtbl = {
    .queryInterface = handlerQueryInterface,
    .addRef = handlerAddRef,
    .release = handlerRelease,
    .beginEdit = handlerGesture,
    .performEdit = handlerPerformEdit,
    .endEdit = handlerGesture,
    .restartComponent = handlerRestartComponent,
};

// The handler borrows edits, which must stay alive for as long as the controller may perform
// edits.
void hostHandlerInit(HostHandler& handler, HostParamChanges* edits)
{
    handler.vtbl = &hostHandlerVtbl;
    handler.refCount = 1;
    handler.edits = edits;
}

IComponentHandler* asHandler(HostHandler& handler)
{
    return reinterpret_cast<IComponentHandler*>(&handler.vtbl);
}
