// A VST3 module with one audio effect that starts as hosts start it and then
// fails every block of samples it is given: its process call answers
// kResultFalse for any count above 0 (a flush of no samples succeeds). It is
// its own controller, with no parameters. One static object serves every
// instance; nothing is counted.
#include <cstring>

#include "quillmere/export.h"
#include "vst3/component.h"
#include "vst3/controller.h"
#include "vst3/factory.h"

namespace {

// Slots whose answer does not matter here: success, or zero (no buses, no
// parameters, no latency, no view).
template <class... Args>
tresult succeeds(Args...)
{
    return kResultOk;
}

template <class Result, class... Args>
Result nothing(Args...)
{
    return Result{};
}

struct Effect {
    const IComponentVtbl* component;
    const IAudioProcessorVtbl* processor;
    const IEditControllerVtbl* controller;
};

extern Effect effect;  // below its tables

template <class Interface>
tresult effectQuery(Interface*, const TUID iid, void** obj)
{
    if (uidEquals(iid, kFUnknownIid) || uidEquals(iid, kIPluginBaseIid) || uidEquals(iid, kIComponentIid))
        *obj = &effect.component;
    else if (uidEquals(iid, kIAudioProcessorIid))
        *obj = &effect.processor;
    else if (uidEquals(iid, kIEditControllerIid))
        *obj = &effect.controller;
    else
        *obj = nullptr;
    return *obj != nullptr ? kResultOk : kNoInterface;
}

template <class Interface>
uint32 counted(Interface*)
{
    return 1;
}

// No controller class of its own: the host asks the component for IEditController.
tresult noControllerClass(IComponent*, TUID)
{
    return kResultFalse;
}

tresult failingProcess(IAudioProcessor*, ProcessData* data)
{
    return data->numSamples > 0 ? kResultFalse : kResultOk;
}

constexpr IComponentVtbl componentVtbl = {
    .queryInterface = effectQuery,
    .addRef = counted,
    .release = counted,
    .initialize = succeeds,
    .terminate = succeeds,
    .getControllerClassId = noControllerClass,
    .setIoMode = succeeds,
    .getBusCount = nothing,
    .getBusInfo = succeeds,
    .getRoutingInfo = succeeds,
    .activateBus = succeeds,
    .setActive = succeeds,
    .setState = succeeds,
    .getState = succeeds,
};
constexpr IAudioProcessorVtbl processorVtbl = {
    .queryInterface = effectQuery,
    .addRef = counted,
    .release = counted,
    .setBusArrangements = succeeds,
    .getBusArrangement = succeeds,
    .canProcessSampleSize = succeeds,
    .getLatencySamples = nothing,
    .setupProcessing = succeeds,
    .setProcessing = succeeds,
    .process = failingProcess,
    .getTailSamples = nothing,
};
constexpr IEditControllerVtbl controllerVtbl = {
    .queryInterface = effectQuery,
    .addRef = counted,
    .release = counted,
    .initialize = succeeds,
    .terminate = succeeds,
    .setComponentState = succeeds,
    .setState = succeeds,
    .getState = succeeds,
    .getParameterCount = nothing,
    .getParameterInfo = succeeds,
    .getParamStringByValue = succeeds,
    .getParamValueByString = succeeds,
    .normalizedParamToPlain = nothing,
    .plainParamToNormalized = nothing,
    .getParamNormalized = nothing,
    .setParamNormalized = succeeds,
    .setComponentHandler = succeeds,
    .createView = nothing,
};

Effect effect = {&componentVtbl, &processorVtbl, &controllerVtbl};

constexpr Uid effectCid = makeUid(0x51A7E0F1, 0x1DED4B0C, 0x9A11B10C, 0x0F0F0F0F);

tresult factoryQuery(IPluginFactory* self, const TUID iid, void** obj)
{
    *obj = uidEquals(iid, kFUnknownIid) || uidEquals(iid, kIPluginFactoryIid) ? self : nullptr;
    return *obj != nullptr ? kResultOk : kNoInterface;
}

int32 oneClass(IPluginFactory*)
{
    return 1;
}

tresult factoryInfo(IPluginFactory*, PFactoryInfo* info)
{
    *info = PFactoryInfo{};
    return kResultOk;
}

tresult classInfo(IPluginFactory*, int32 index, PClassInfo* info)
{
    if (index != 0)
        return kInvalidArgument;
    *info = PClassInfo{};
    std::memcpy(info->cid, effectCid.bytes, sizeof info->cid);
    info->cardinality = kManyInstances;
    std::strcpy(info->category, "Audio Module Class");
    std::strcpy(info->name, "Failing effect");
    return kResultOk;
}

tresult createInstance(IPluginFactory*, FIDString cid, FIDString iid, void** obj)
{
    if (!uidEquals(cid, effectCid)) {
        *obj = nullptr;
        return kNoInterface;
    }
    return effectQuery(static_cast<IComponent*>(nullptr), iid, obj);
}

constexpr IPluginFactoryVtbl factoryVtbl = {
    .queryInterface = factoryQuery,
    .addRef = counted,
    .release = counted,
    .getFactoryInfo = factoryInfo,
    .countClasses = oneClass,
    .getClassInfo = classInfo,
    .createInstance = createInstance,
};
IPluginFactory factory = {&factoryVtbl};

}  // namespace

QM_EXPORT IPluginFactory* GetPluginFactory()
{
    return &factory;
}
QM_EXPORT bool ModuleEntry(void*)
{
    return true;
}
QM_EXPORT bool ModuleExit()
{
    return true;
}
