// The edit controller's operations, in the slot order of its two tables.
//
// The host calls all of them on its main thread, one at a time: the object takes
// no lock and uses no atomic operation. It shares no field with the processor and
// tells nobody about a change: the held component handler is only counted, never
// asked to begin, perform or end an edit.
#include <stdlib.h>

#include "controller/controller_object.h"
#include "params_vst3/parameter_info.h"
#include "params_vst3/state_stream.h"
#include "params_vst3/value_strings.h"
#include "quillmere/record.h"
#include "quillmere/unknown_slots.h"

namespace {

ControllerObject* fromEditController(IEditController* iface)
{
    return recordOf<ControllerObject>(iface, offsetof(ControllerObject, vtblIEditController));
}

// ---------------------------------------------------------------------------
// FUnknown, shared by both tables.

// FUnknown, IPluginBase and IEditController give the record's start; IMidiMapping
// its second table pointer. A match adds a reference.
tresult controllerQueryInterface(ControllerObject* self, const TUID iid, void** obj)
{
    if (uidEquals(iid, kFUnknownIid) || uidEquals(iid, kIPluginBaseIid) ||
        uidEquals(iid, kIEditControllerIid)) {
        *obj = &self->vtblIEditController;
    } else if (uidEquals(iid, kIMidiMappingIid)) {
        *obj = &self->vtblIMidiMapping;
    } else {
        *obj = nullptr;
        return kNoInterface;
    }
    self->refCount += 1;
    return kResultOk;
}

uint32 controllerAddRef(ControllerObject* self)
{
    self->refCount += 1;
    return static_cast<uint32>(self->refCount);
}

// The last release lets go of the host's handler and frees the record.
uint32 controllerRelease(ControllerObject* self)
{
    self->refCount -= 1;
    int32 count = self->refCount;
    if (count == 0) {
        if (self->componentHandler != nullptr)
            self->componentHandler->vtbl->release(self->componentHandler);
        free(self);
    }
    return static_cast<uint32>(count);
}

// The FUnknown slots of both tables.
template <class Interface, std::size_t tableOffset>
using ControllerUnknownSlots = UnknownSlots<Interface, ControllerObject, tableOffset, controllerQueryInterface,
                                            controllerAddRef, controllerRelease>;
using EditControllerUnknown = ControllerUnknownSlots<IEditController, offsetof(ControllerObject, vtblIEditController)>;
using MidiMappingUnknown = ControllerUnknownSlots<IMidiMapping, offsetof(ControllerObject, vtblIMidiMapping)>;

// ---------------------------------------------------------------------------
// IPluginBase.

// [main thread, created or terminated]
// Refused while a context is stored. A null context loads the defaults but leaves
// the object uninitialised, so the next initialize runs again.
tresult controllerInitialize(IEditController* iface, FUnknown* context)
{
    ControllerObject* self = fromEditController(iface);
    if (self->context != nullptr)
        return kResultFalse;
    self->context = context;
    for (std::size_t row = 0; row < parameterCount; ++row)
        self->plainValues[row] = parameterInData[row].defaultValue;
    return kResultOk;
}

// [main thread, initialised]
// The values and the handler stay; a later initialize loads the defaults anew.
tresult controllerTerminate(IEditController* iface)
{
    fromEditController(iface)->context = nullptr;
    return kResultOk;
}

// ---------------------------------------------------------------------------
// State: the controller has none of its own, it mirrors the processor's.

// [main thread, initialised]
// The blob the processor's getState wrote. A refused stream (null, unreadable, not
// exactly 8 bytes, a NaN in it) changes nothing; values out of range are clamped.
tresult controllerSetComponentState(IEditController* iface, IBStream* state)
{
    float blob[parameterCount];
    if (stateReadBlob(state, blob) != kResultOk)
        return kResultFalse;
    ControllerObject* self = fromEditController(iface);
    for (std::size_t row = 0; row < parameterCount; ++row)
        self->plainValues[row] = stateValueClamped(row, blob[row]);
    return kResultOk;
}

// [main thread, initialised]
tresult controllerSetState(IEditController*, IBStream*) { return kNotImplemented; }
// [main thread, initialised]
tresult controllerGetState(IEditController*, IBStream*) { return kNotImplemented; }

// ---------------------------------------------------------------------------
// Parameters: descriptions, texts and conversions.

// [main thread, initialised]
int32 controllerGetParameterCount(IEditController*) { return static_cast<int32>(parameterCount); }

// [main thread, initialised]
// A position outside the table (a negative one included) leaves info untouched.
tresult controllerGetParameterInfo(IEditController*, int32 paramIndex, ParameterInfo* info)
{
    auto position = static_cast<uint32>(paramIndex);
    if (position >= parameterCount)
        return kResultFalse;
    *info = parameterInfo[position];
    return kResultOk;
}

// [main thread, initialised]
tresult controllerGetParamStringByValue(IEditController*, ParamID id, ParamValue valueNormalized,
                                        String128 string)
{
    return paramValueToString(id, valueNormalized, string);
}

// [main thread, initialised]
tresult controllerGetParamValueByString(IEditController*, ParamID id, TChar* string,
                                        ParamValue* valueNormalized)
{
    return paramStringToValue(id, string, valueNormalized);
}

// [main thread, initialised]
// The two conversions and getParamNormalized have no result code to refuse an ID
// that names no parameter: the conversions hand the value back unchanged and
// getParamNormalized gives 0.
ParamValue controllerNormalizedParamToPlain(IEditController*, ParamID id, ParamValue valueNormalized)
{
    const std::size_t row = paramRowOfId(id);
    if (row >= parameterCount)
        return valueNormalized;
    return paramNormToPlain(parameterInData[row], valueNormalized);
}

// [main thread, initialised]
ParamValue controllerPlainParamToNormalized(IEditController*, ParamID id, ParamValue plainValue)
{
    const std::size_t row = paramRowOfId(id);
    if (row >= parameterCount)
        return plainValue;
    return paramPlainToNorm(parameterInData[row], plainValue);
}

// [main thread, initialised]
ParamValue controllerGetParamNormalized(IEditController* iface, ParamID id)
{
    const std::size_t row = paramRowOfId(id);
    if (row >= parameterCount)
        return 0.0;
    return paramPlainToNorm(parameterInData[row], fromEditController(iface)->plainValues[row]);
}

// [main thread, initialised]
// The host's normalised value is not clamped; the plain value it maps to is.
tresult controllerSetParamNormalized(IEditController* iface, ParamID id, ParamValue value)
{
    const std::size_t row = paramRowOfId(id);
    if (row >= parameterCount)
        return kResultFalse;
    const ParameterData& data = parameterInData[row];
    fromEditController(iface)->plainValues[row] = paramRoundClamp(data, paramNormToPlain(data, value));
    return kResultOk;
}

// ---------------------------------------------------------------------------
// The host's handler and the view.

// [main thread, initialised]
// Holds one reference on the handler it is given, whatever the host passes in
// which order: the same handler again counts nothing, a new one (or null) lets go
// of the old.
tresult controllerSetComponentHandler(IEditController* iface, IComponentHandler* handler)
{
    ControllerObject* self = fromEditController(iface);
    if (handler == self->componentHandler)
        return kResultOk;
    if (self->componentHandler != nullptr)
        self->componentHandler->vtbl->release(self->componentHandler);
    self->componentHandler = handler;
    if (handler != nullptr)
        handler->vtbl->addRef(handler);
    return kResultOk;
}

// [main thread, initialised]
// No editor, whatever view the host asks for.
IPlugView* controllerCreateView(IEditController*, FIDString) { return nullptr; }

// ---------------------------------------------------------------------------
// IMidiMapping.

// [main thread, initialised]
// No MIDI controller is bound to a parameter; id is not written.
tresult controllerGetMidiControllerAssignment(IMidiMapping*, int32, int16, CtrlNumber, ParamID*)
{
    return kInvalidArgument;
}

}  // namespace

// ---------------------------------------------------------------------------
// The tables, slot by slot.

constexpr IEditControllerVtbl controllerVtblIEditController = {
    .queryInterface = EditControllerUnknown::queryInterface,
    .addRef = EditControllerUnknown::addRef,
    .release = EditControllerUnknown::release,
    .initialize = controllerInitialize,
    .terminate = controllerTerminate,
    .setComponentState = controllerSetComponentState,
    .setState = controllerSetState,
    .getState = controllerGetState,
    .getParameterCount = controllerGetParameterCount,
    .getParameterInfo = controllerGetParameterInfo,
    .getParamStringByValue = controllerGetParamStringByValue,
    .getParamValueByString = controllerGetParamValueByString,
    .normalizedParamToPlain = controllerNormalizedParamToPlain,
    .plainParamToNormalized = controllerPlainParamToNormalized,
    .getParamNormalized = controllerGetParamNormalized,
    .setParamNormalized = controllerSetParamNormalized,
    .setComponentHandler = controllerSetComponentHandler,
    .createView = controllerCreateView,
};

constexpr IMidiMappingVtbl controllerVtblIMidiMapping = {
    .queryInterface = MidiMappingUnknown::queryInterface,
    .addRef = MidiMappingUnknown::addRef,
    .release = MidiMappingUnknown::release,
    .getMidiControllerAssignment = controllerGetMidiControllerAssignment,
};

void controllerWire(ControllerObject& controller)
{
    controller.vtblIEditController = &controllerVtblIEditController;
    controller.vtblIMidiMapping = &controllerVtblIMidiMapping;
    controller.refCount = 1;
    controller.context = nullptr;
    controller.componentHandler = nullptr;
}
