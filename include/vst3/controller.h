// The edit controller's side of the standard: IEditController (parameters, their
// values and texts, the processor's state) and IMidiMapping, with ParameterInfo.
#pragma once

#include "vst3/base.h"
#include "vst3/host.h"

inline constexpr Uid kIEditControllerIid = makeUid(0xDCD7BBE3, 0x7742448D, 0xA874AACC, 0x979C759E);
inline constexpr Uid kIMidiMappingIid = makeUid(0xDF0FF9F7, 0x49B74669, 0xB63AB732, 0x7ADBF5E5);

using UnitID = int32;
using CtrlNumber = int16;

// ParameterInfo.flags: the host may automate the parameter.
inline constexpr int32 kCanAutomate = 1;

struct ParameterInfo {
    ParamID id;
    String128 title;
    String128 shortTitle;
    String128 units;
    int32 stepCount;
    ParamValue defaultNormalizedValue;
    UnitID unitId;
    int32 flags;
};

static_assert(sizeof(ParameterInfo) == 792);
static_assert(offsetof(ParameterInfo, shortTitle) == 260);
static_assert(offsetof(ParameterInfo, units) == 516);
static_assert(offsetof(ParameterInfo, stepCount) == 772);
static_assert(offsetof(ParameterInfo, defaultNormalizedValue) == 776);
static_assert(offsetof(ParameterInfo, unitId) == 784);
static_assert(offsetof(ParameterInfo, flags) == 788);

// An editor view; this plug-in has none, so the type stays opaque.
struct IPlugView;

struct IEditController;

// Parameters, their values and texts, and the processor's state as the
// controller sees it. Every slot runs on the main thread; the host initialises
// the controller before anything else and terminates it last.
struct IEditControllerVtbl {
    // [main thread, any state]
    tresult (*queryInterface)(IEditController* self, const TUID iid, void** obj);
    // [main thread, any state]
    uint32 (*addRef)(IEditController* self);
    // [main thread, any state]
    uint32 (*release)(IEditController* self);
    // [main thread, created or terminated]
    // context is the host's: stored, not counted.
    tresult (*initialize)(IEditController* self, FUnknown* context);
    // [main thread, initialised]
    tresult (*terminate)(IEditController* self);
    // [main thread, initialised]
    // The processor's state, as its getState wrote it.
    tresult (*setComponentState)(IEditController* self, IBStream* state);
    // [main thread, initialised]
    // The controller's own state.
    tresult (*setState)(IEditController* self, IBStream* state);
    // [main thread, initialised]
    tresult (*getState)(IEditController* self, IBStream* state);
    // [main thread, initialised]
    int32 (*getParameterCount)(IEditController* self);
    // [main thread, initialised]
    // The description at a position of the list.
    tresult (*getParameterInfo)(IEditController* self, int32 paramIndex, ParameterInfo* info);
    // [main thread, initialised]
    // The text a normalised value is shown as.
    tresult (*getParamStringByValue)(IEditController* self, ParamID id, ParamValue valueNormalized,
                                     String128 string);
    // [main thread, initialised]
    // The normalised value a typed text stands for.
    tresult (*getParamValueByString)(IEditController* self, ParamID id, TChar* string,
                                     ParamValue* valueNormalized);
    // [main thread, initialised]
    // Normalised to plain, without storing.
    ParamValue (*normalizedParamToPlain)(IEditController* self, ParamID id, ParamValue valueNormalized);
    // [main thread, initialised]
    // Plain to normalised, without storing.
    ParamValue (*plainParamToNormalized)(IEditController* self, ParamID id, ParamValue plainValue);
    // [main thread, initialised]
    // The controller's own value, normalised.
    ParamValue (*getParamNormalized)(IEditController* self, ParamID id);
    // [main thread, initialised]
    // Stores a value; tells nobody.
    tresult (*setParamNormalized)(IEditController* self, ParamID id, ParamValue value);
    // [main thread, initialised]
    // The host's handler, or null; held until the next call.
    tresult (*setComponentHandler)(IEditController* self, IComponentHandler* handler);
    // [main thread, initialised]
    // An editor view by name, or null.
    IPlugView* (*createView)(IEditController* self, FIDString name);
};

struct IEditController {
    const IEditControllerVtbl* vtbl;
};

QM_FUNKNOWN_SLOTS(IEditControllerVtbl);
QM_PLUGIN_BASE_SLOTS(IEditControllerVtbl);
QM_SLOT(IEditControllerVtbl, setComponentState, 5);
QM_SLOT(IEditControllerVtbl, setState, 6);
QM_SLOT(IEditControllerVtbl, getState, 7);
QM_SLOT(IEditControllerVtbl, getParameterCount, 8);
QM_SLOT(IEditControllerVtbl, getParameterInfo, 9);
QM_SLOT(IEditControllerVtbl, getParamStringByValue, 10);
QM_SLOT(IEditControllerVtbl, getParamValueByString, 11);
QM_SLOT(IEditControllerVtbl, normalizedParamToPlain, 12);
QM_SLOT(IEditControllerVtbl, plainParamToNormalized, 13);
QM_SLOT(IEditControllerVtbl, getParamNormalized, 14);
QM_SLOT(IEditControllerVtbl, setParamNormalized, 15);
QM_SLOT(IEditControllerVtbl, setComponentHandler, 16);
QM_SLOT(IEditControllerVtbl, createView, 17);
QM_SLOT_COUNT(IEditControllerVtbl, 18);

struct IMidiMapping;

struct IMidiMappingVtbl {
    // [main thread, any state]
    tresult (*queryInterface)(IMidiMapping* self, const TUID iid, void** obj);
    // [main thread, any state]
    uint32 (*addRef)(IMidiMapping* self);
    // [main thread, any state]
    uint32 (*release)(IMidiMapping* self);
    // [main thread, initialised]
    // The parameter a MIDI controller of a bus and channel is bound to.
    tresult (*getMidiControllerAssignment)(IMidiMapping* self, int32 busIndex, int16 channel,
                                           CtrlNumber midiControllerNumber, ParamID* id);
};

struct IMidiMapping {
    const IMidiMappingVtbl* vtbl;
};

QM_FUNKNOWN_SLOTS(IMidiMappingVtbl);
QM_SLOT(IMidiMappingVtbl, getMidiControllerAssignment, 3);
QM_SLOT_COUNT(IMidiMappingVtbl, 4);
