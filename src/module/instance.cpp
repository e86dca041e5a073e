// Instance creation: the one place where processors and controllers come into
// being. It allocates the record, wires its tables and hands the host the only
// reference; the object's initialize does the rest. Any thread may call it, also
// concurrently: it touches no shared state.
#include <stdlib.h>
#include <string.h>

#include "controller/controller_object.h"
#include "module/class_ids.h"
#include "module/factory.h"
#include "processor/plugin_object.h"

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

void* interfaceOf(void* record, const Offered& offered)
{
    return static_cast<char*>(record) + offered.tableOffset;
}

tresult createProcessor(FIDString iid, void** obj)
{
    const Offered* offered = offeredFor(processorOffered, iid);
    if (offered == nullptr)
        return kNoInterface;
    auto* self = newRecord<PluginObject>();
    if (self == nullptr)
        return kOutOfMemory;
    self->vtblIComponent = &pluginVtblIComponent;
    self->vtblIAudioProcessor = &pluginVtblIAudioProcessor;
    self->vtblIProcessContextRequirements = &pluginVtblIProcessContextRequirements;
    self->refCount = 1;
    self->context = nullptr;
    *obj = interfaceOf(self, *offered);
    return kResultOk;
}

tresult createController(FIDString iid, void** obj)
{
    const Offered* offered = offeredFor(controllerOffered, iid);
    if (offered == nullptr)
        return kNoInterface;
    auto* self = newRecord<ControllerObject>();
    if (self == nullptr)
        return kOutOfMemory;
    self->vtblIEditController = &controllerVtblIEditController;
    self->vtblIMidiMapping = &controllerVtblIMidiMapping;
    self->refCount = 1;
    self->context = nullptr;
    self->componentHandler = nullptr;
    *obj = interfaceOf(self, *offered);
    return kResultOk;
}

}  // namespace

// A class this module does not define sets obj to null; a known class asked for an
// interface it does not offer here, or whose record cannot be allocated, leaves obj
// as it was.
tresult factoryCreateInstance(IPluginFactory3*, FIDString cid, FIDString iid, void** obj)
{
    if (uidEquals(cid, dataPluginCID))
        return createProcessor(iid, obj);
    if (uidEquals(cid, dataControllerCID))
        return createController(iid, obj);
    *obj = nullptr;
    return kNoInterface;
}
