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

// Main thread.
struct IEditControllerVtbl {
    tresult (*queryInterface)(IEditController* self, const TUID iid, void** obj);
    uint32 (*addRef)(IEditController* self);
    uint32 (*release)(IEditController* self);
    tresult (*initialize)(IEditController* self, FUnknown* context);
    tresult (*terminate)(IEditController* self);
    // The processor's state, as its getState wrote it.
    tresult (*setComponentState)(IEditController* self, IBStream* state);
    tresult (*setState)(IEditController* self, IBStream* state);
    tresult (*getState)(IEditController* self, IBStream* state);
    int32 (*getParameterCount)(IEditController* self);
    tresult (*getParameterInfo)(IEditController* self, int32 paramIndex, ParameterInfo* info);
    tresult (*getParamStringByValue)(IEditController* self, ParamID id, ParamValue valueNormalized,
                                     String128 string);
    tresult (*getParamValueByString)(IEditController* self, ParamID id, TChar* string,
                                     ParamValue* valueNormalized);
    ParamValue (*normalizedParamToPlain)(IEditController* self, ParamID id, ParamValue valueNormalized);
    ParamValue (*plainParamToNormalized)(IEditController* self, ParamID id, ParamValue plainValue);
    ParamValue (*getParamNormalized)(IEditController* self, ParamID id);
    tresult (*setParamNormalized)(IEditController* self, ParamID id, ParamValue value);
    tresult (*setComponentHandler)(IEditController* self, IComponentHandler* handler);
    IPlugView* (*createView)(IEditController* self, FIDString name);
};

struct IEditController {
    const IEditControllerVtbl* vtbl;
};

struct IMidiMapping;

struct IMidiMappingVtbl {
    tresult (*queryInterface)(IMidiMapping* self, const TUID iid, void** obj);
    uint32 (*addRef)(IMidiMapping* self);
    uint32 (*release)(IMidiMapping* self);
    tresult (*getMidiControllerAssignment)(IMidiMapping* self, int32 busIndex, int16 channel,
                                           CtrlNumber midiControllerNumber, ParamID* id);
};

struct IMidiMapping {
    const IMidiMappingVtbl* vtbl;
};

QM_SLOT(IEditControllerVtbl, setComponentState, 5);
QM_SLOT(IEditControllerVtbl, getParamStringByValue, 10);
QM_SLOT(IEditControllerVtbl, setParamNormalized, 15);
QM_SLOT(IEditControllerVtbl, createView, 17);
QM_SLOT(IMidiMappingVtbl, getMidiControllerAssignment, 3);
