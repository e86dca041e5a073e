// The edit controller: the object through which the host lists the parameters,
// converts, shows and parses their values, and hands over the processor's state.
// It has no editor view and keeps its own copy of the parameter values, apart from
// the processor's; the host keeps the two in step.
#pragma once

#include "params/parameters.h"
#include "vst3/controller.h"

// One heap record behind both interfaces. The factory allocates it, wires it with
// controllerWire and hands the host its one reference; initialize sets the values.
struct ControllerObject {
    // The address of this field is the IEditController pointer, the record's start.
    const IEditControllerVtbl* vtblIEditController;
    // The address of this field is the IMidiMapping pointer.
    const IMidiMappingVtbl* vtblIMidiMapping;
    // Shared by both interfaces; a plain integer, as the host calls one thread at a time.
    int32 refCount;
    // The host context of initialize: only the mark of an initialised object; it is
    // never called and not counted. Null before initialize and after terminate.
    FUnknown* context;
    // Plain values (Hz, Q), by parameterInData row.
    double plainValues[parameterCount];
    // Null, or the host's handler, on which the object holds one reference.
    IComponentHandler* componentHandler;
};

extern const IEditControllerVtbl controllerVtblIEditController;
extern const IMidiMappingVtbl controllerVtblIMidiMapping;

// A new record's first fields: both table pointers, refCount 1 (the creator's
// reference), context null (not initialised) and no handler. No other field.
void controllerWire(ControllerObject& controller);
