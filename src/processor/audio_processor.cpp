// IAudioProcessor: the fixed mono arrangement, 32-bit samples, the sample rate,
// and the process call (process.cpp). Main thread, never while process runs;
// process itself runs on the audio thread.
#include "processor/plugin_object.h"
#include "processor/process.h"

// [main thread, initialised, not active]
// The arrangement is fixed; the answer only says whether the host's proposal
// is it: one mono input and one mono output.
static tresult pluginSetBusArrangements(IAudioProcessor*, SpeakerArrangement* inputs, int32 numIns,
                                        SpeakerArrangement* outputs, int32 numOuts)
{
    if (numIns < 0 || numOuts < 0)
        return kInvalidArgument;
    if (numIns == 1 && numOuts == 1 && inputs[0] == kSpeakerM && outputs[0] == kSpeakerM)
        return kResultOk;
    return kResultFalse;
}

// [main thread, initialised]
static tresult pluginGetBusArrangement(IAudioProcessor*, BusDirection dir, int32 index,
                                       SpeakerArrangement* arr)
{
    if ((dir != kInput && dir != kOutput) || index != 0)
        return kInvalidArgument;
    *arr = kSpeakerM;
    return kResultOk;
}

// [main thread, initialised]
// 64-bit processing is not offered, which the standard reports as not
// implemented rather than false.
static tresult pluginCanProcessSampleSize(IAudioProcessor*, int32 symbolicSampleSize)
{
    return symbolicSampleSize == kSample32 ? kResultOk : kNotImplemented;
}

// [main thread, initialised]
static uint32 pluginGetLatencySamples(IAudioProcessor*)
{
    return 0;
}

// [main thread, initialised, not active]
// Only the rate is kept; the engine is prepared for it at the next setActive(true).
static tresult pluginSetupProcessing(IAudioProcessor* self, ProcessSetup* setup)
{
    pluginOf(self)->sampleRate = static_cast<float>(setup->sampleRate);
    return kResultOk;
}

// [audio or main thread, active]
static tresult pluginSetProcessing(IAudioProcessor*, TBool)
{
    return kNotImplemented;
}

// [main thread, initialised]
static uint32 pluginGetTailSamples(IAudioProcessor*)
{
    return 0;
}

using AudioProcessorUnknown = PluginUnknownSlots<IAudioProcessor, offsetof(PluginObject, vtblIAudioProcessor)>;

constexpr IAudioProcessorVtbl pluginVtblIAudioProcessor = {
    .queryInterface = AudioProcessorUnknown::queryInterface,
    .addRef = AudioProcessorUnknown::addRef,
    .release = AudioProcessorUnknown::release,
    .setBusArrangements = pluginSetBusArrangements,
    .getBusArrangement = pluginGetBusArrangement,
    .canProcessSampleSize = pluginCanProcessSampleSize,
    .getLatencySamples = pluginGetLatencySamples,
    .setupProcessing = pluginSetupProcessing,
    .setProcessing = pluginSetProcessing,
    .process = pluginProcess,
    .getTailSamples = pluginGetTailSamples,
};
