// The audio processor's side of the standard: IComponent (buses, activation, state),
// IAudioProcessor (arrangements, setup, the process call) and
// IProcessContextRequirements, with the records they exchange.
#pragma once

#include "vst3/base.h"
#include "vst3/host.h"

inline constexpr Uid kIComponentIid = makeUid(0xE831FF31, 0xF2D54301, 0x928EBBEE, 0x25697802);
inline constexpr Uid kIAudioProcessorIid = makeUid(0x42043F99, 0xB7DA453C, 0xA569E79D, 0x9AAEC33D);
inline constexpr Uid kIProcessContextRequirementsIid =
    makeUid(0x2A654303, 0xEF764E3D, 0x95B5FE83, 0x730EF6D0);

using MediaType = int32;
using BusDirection = int32;
using BusType = int32;
using IoMode = int32;
using SpeakerArrangement = uint64;
using SampleRate = double;
using Sample32 = float;
using Sample64 = double;

inline constexpr MediaType kAudio = 0;
inline constexpr MediaType kEvent = 1;
inline constexpr BusDirection kInput = 0;
inline constexpr BusDirection kOutput = 1;
inline constexpr BusType kMain = 0;
inline constexpr BusType kAux = 1;
inline constexpr uint32 kDefaultActive = 1;
inline constexpr int32 kSample32 = 0;
inline constexpr int32 kSample64 = 1;
// ProcessSetup and ProcessData processMode values.
inline constexpr int32 kRealtime = 0;
inline constexpr int32 kPrefetch = 1;
inline constexpr int32 kOffline = 2;
inline constexpr SpeakerArrangement kSpeakerM = SpeakerArrangement{1} << 19;

struct BusInfo {
    MediaType mediaType;
    BusDirection direction;
    int32 channelCount;
    String128 name;
    BusType busType;
    uint32 flags;
};

struct RoutingInfo {
    MediaType mediaType;
    int32 busIndex;
    int32 channel;
};

struct ProcessSetup {
    int32 processMode;
    int32 symbolicSampleSize;
    int32 maxSamplesPerBlock;
    SampleRate sampleRate;
};

struct AudioBusBuffers {
    int32 numChannels;
    uint64 silenceFlags;
    union {
        Sample32** channelBuffers32;
        Sample64** channelBuffers64;
    };
};

struct ProcessData {
    int32 processMode;
    int32 symbolicSampleSize;
    int32 numSamples;
    int32 numInputs;
    int32 numOutputs;
    AudioBusBuffers* inputs;
    AudioBusBuffers* outputs;
    IParameterChanges* inputParameterChanges;
    IParameterChanges* outputParameterChanges;
    void* inputEvents;
    void* outputEvents;
    void* processContext;
};

static_assert(sizeof(BusInfo) == 276);
static_assert(offsetof(BusInfo, name) == 12);
static_assert(offsetof(BusInfo, busType) == 268);
static_assert(sizeof(RoutingInfo) == 12);
static_assert(sizeof(ProcessSetup) == 24);
static_assert(offsetof(ProcessSetup, sampleRate) == 16);
static_assert(sizeof(AudioBusBuffers) == 24);
static_assert(offsetof(AudioBusBuffers, silenceFlags) == 8);
static_assert(offsetof(AudioBusBuffers, channelBuffers32) == 16);
static_assert(offsetof(AudioBusBuffers, channelBuffers64) == 16);
static_assert(sizeof(ProcessData) == 80);
static_assert(offsetof(ProcessData, inputs) == 24);
static_assert(offsetof(ProcessData, outputs) == 32);
static_assert(offsetof(ProcessData, inputParameterChanges) == 40);
static_assert(offsetof(ProcessData, processContext) == 72);

struct IComponent;

// Main thread, except setState and getState, which a host may call from any
// thread, also while process runs on the audio thread.
struct IComponentVtbl {
    tresult (*queryInterface)(IComponent* self, const TUID iid, void** obj);
    uint32 (*addRef)(IComponent* self);
    uint32 (*release)(IComponent* self);
    tresult (*initialize)(IComponent* self, FUnknown* context);
    tresult (*terminate)(IComponent* self);
    tresult (*getControllerClassId)(IComponent* self, TUID classId);
    tresult (*setIoMode)(IComponent* self, IoMode mode);
    int32 (*getBusCount)(IComponent* self, MediaType type, BusDirection dir);
    tresult (*getBusInfo)(IComponent* self, MediaType type, BusDirection dir, int32 index, BusInfo* bus);
    tresult (*getRoutingInfo)(IComponent* self, RoutingInfo* inInfo, RoutingInfo* outInfo);
    tresult (*activateBus)(IComponent* self, MediaType type, BusDirection dir, int32 index, TBool state);
    tresult (*setActive)(IComponent* self, TBool state);
    tresult (*setState)(IComponent* self, IBStream* state);
    tresult (*getState)(IComponent* self, IBStream* state);
};

struct IComponent {
    const IComponentVtbl* vtbl;
};

struct IAudioProcessor;

// Main thread, except process, which runs on the audio thread. The host does not
// call setupProcessing or setActive while process runs.
struct IAudioProcessorVtbl {
    tresult (*queryInterface)(IAudioProcessor* self, const TUID iid, void** obj);
    uint32 (*addRef)(IAudioProcessor* self);
    uint32 (*release)(IAudioProcessor* self);
    tresult (*setBusArrangements)(IAudioProcessor* self, SpeakerArrangement* inputs, int32 numIns,
                                  SpeakerArrangement* outputs, int32 numOuts);
    tresult (*getBusArrangement)(IAudioProcessor* self, BusDirection dir, int32 index,
                                 SpeakerArrangement* arr);
    tresult (*canProcessSampleSize)(IAudioProcessor* self, int32 symbolicSampleSize);
    uint32 (*getLatencySamples)(IAudioProcessor* self);
    tresult (*setupProcessing)(IAudioProcessor* self, ProcessSetup* setup);
    tresult (*setProcessing)(IAudioProcessor* self, TBool state);
    tresult (*process)(IAudioProcessor* self, ProcessData* data);
    uint32 (*getTailSamples)(IAudioProcessor* self);
};

struct IAudioProcessor {
    const IAudioProcessorVtbl* vtbl;
};

struct IProcessContextRequirements;

struct IProcessContextRequirementsVtbl {
    tresult (*queryInterface)(IProcessContextRequirements* self, const TUID iid, void** obj);
    uint32 (*addRef)(IProcessContextRequirements* self);
    uint32 (*release)(IProcessContextRequirements* self);
    // Flags of the process-context fields the processor needs; main thread.
    uint32 (*getProcessContextRequirements)(IProcessContextRequirements* self);
};

struct IProcessContextRequirements {
    const IProcessContextRequirementsVtbl* vtbl;
};

QM_SLOT(IComponentVtbl, initialize, 3);
QM_SLOT(IComponentVtbl, getControllerClassId, 5);
QM_SLOT(IComponentVtbl, activateBus, 10);
QM_SLOT(IComponentVtbl, getState, 13);
QM_SLOT(IAudioProcessorVtbl, setBusArrangements, 3);
QM_SLOT(IAudioProcessorVtbl, process, 9);
QM_SLOT(IAudioProcessorVtbl, getTailSamples, 10);
QM_SLOT(IProcessContextRequirementsVtbl, getProcessContextRequirements, 3);
