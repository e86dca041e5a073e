// Instance creation: the one place where processors and controllers come into
// being. It allocates the record, has it wired and hands the host the only
// reference; the object's initialize does the rest. Any thread may call it, also
// concurrently: it touches no shared state.
#include <stdlib.h>
#include <string.h>

#include "controller/controller_object.h"
#include "module/factory_object.h"
#include "processor/plugin_object.h"
#include "quillmere/class_ids.h"

namespace {

// An interface a host may ask for when it creates an object, and where the
// interface pointer lies in the record.
struct Offered {
    const Uid& iid;
    std::size_t tableOffset;
};

// The processor is created through any of its three interfaces.
constexpr Offered processorOffered[] = {
    {kFUnknownIid, offsetof(PluginObject, vtblIComponent)},
    {kIPluginBaseIid, offsetof(PluginObject, vtblIComponent)},
    {kIComponentIid, offsetof(PluginObject, vtblIComponent)},
    {kIAudioProcessorIid, offsetof(PluginObject, vtblIAudioProcessor)},
    {kIProcessContextRequirementsIid, offsetof(PluginObject, vtblIProcessContextRequirements)},
};

// The controller is created through IEditController and its bases only. Its
// IMidiMapping is reached by queryInterface on the new object, not here.
constexpr Offered controllerOffered[] = {
    {kFUnknownIid, offsetof(ControllerObject, vtblIEditController)},
    {kIPluginBaseIid, offsetof(ControllerObject, vtblIEditController)},
    {kIEditControllerIid, offsetof(ControllerObject, vtblIEditController)},
};

template <std::size_t count>
const Offered* offeredFor(const Offered (&offered)[count], FIDString iid)
{
    for (const Offered& o : offered)
        if (uidEquals(iid, o.iid))
            return &o;
    return nullptr;
}

// A record from the C heap, zeroed: a host that calls before initialize finds
// zeros rather than what the heap left there.
template <class Record>
Record* newRecord()
{
    void* memory = malloc(sizeof(Record));
    if (memory != nullptr)
        memset(memory, 0, sizeof(Record));
    return static_cast<Record*>(memory);
}

// For a known class: choose the interface first, so that a refusal allocates
// nothing; then allocate the record, let its own subsystem wire it (pluginWire,
// controllerWire) and hand out the chosen pointer. A refusal and a failed
// allocation leave obj as it was.
template <class Record, std::size_t count>
tresult createRecord(const Offered (&offered)[count], void (*wire)(Record&), FIDString iid, void** obj)
{
    const Offered* chosen = offeredFor(offered, iid);
    if (chosen == nullptr)
        return kNoInterface;
    Record* self = newRecord<Record>();
    if (self == nullptr)
        return kOutOfMemory;
    wire(*self);
    *obj = reinterpret_cast<char*>(self) + chosen->tableOffset;
    return kResultOk;
}

}  // namespace

// The new object's one reference belongs to the caller. A class this module does
// not define sets obj to null.
tresult factoryCreateInstance(IPluginFactory3*, FIDString cid, FIDString iid, void** obj)
{
    if (uidEquals(cid, dataPluginCID))
        return createRecord(processorOffered, pluginWire, iid, obj);
    if (uidEquals(cid, dataControllerCID))
        return createRecord(controllerOffered, controllerWire, iid, obj);
    *obj = nullptr;
    return kNoInterface;
}
