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

// The processor's lifetime, buses, activation and state. The host calls
// initialize first and terminate last; between them, the set-up slots while the
// object is not active, then setActive(true), the process calls, setActive(false).
struct IComponentVtbl {
    // [main thread, any state]
    tresult (*queryInterface)(IComponent* self, const TUID iid, void** obj);
    // [main thread, any state]
    uint32 (*addRef)(IComponent* self);
    // [main thread, any state]
    uint32 (*release)(IComponent* self);
    // [main thread, created or terminated]
    // context is the host's: stored, not counted.
    tresult (*initialize)(IComponent* self, FUnknown* context);
    // [main thread, initialised, not active]
    tresult (*terminate)(IComponent* self);
    // [main thread, initialised]
    // The class of the controller that edits this processor.
    tresult (*getControllerClassId)(IComponent* self, TUID classId);
    // [main thread, initialised, not active]
    tresult (*setIoMode)(IComponent* self, IoMode mode);
    // [main thread, initialised]
    int32 (*getBusCount)(IComponent* self, MediaType type, BusDirection dir);
    // [main thread, initialised]
    tresult (*getBusInfo)(IComponent* self, MediaType type, BusDirection dir, int32 index, BusInfo* bus);
    // [main thread, initialised]
    tresult (*getRoutingInfo)(IComponent* self, RoutingInfo* inInfo, RoutingInfo* outInfo);
    // [main thread, initialised, not active]
    tresult (*activateBus)(IComponent* self, MediaType type, BusDirection dir, int32 index, TBool state);
    // [main thread, initialised, never while process runs]
    tresult (*setActive)(IComponent* self, TBool state);
    // [any thread, initialised, also while process runs]
    // The state a getState wrote.
    tresult (*setState)(IComponent* self, IBStream* state);
    // [any thread, initialised, also while process runs]
    tresult (*getState)(IComponent* self, IBStream* state);
};

struct IComponent {
    const IComponentVtbl* vtbl;
};

QM_FUNKNOWN_SLOTS(IComponentVtbl);
QM_PLUGIN_BASE_SLOTS(IComponentVtbl);
QM_SLOT(IComponentVtbl, getControllerClassId, 5);
QM_SLOT(IComponentVtbl, setIoMode, 6);
QM_SLOT(IComponentVtbl, getBusCount, 7);
QM_SLOT(IComponentVtbl, getBusInfo, 8);
QM_SLOT(IComponentVtbl, getRoutingInfo, 9);
QM_SLOT(IComponentVtbl, activateBus, 10);
QM_SLOT(IComponentVtbl, setActive, 11);
QM_SLOT(IComponentVtbl, setState, 12);
QM_SLOT(IComponentVtbl, getState, 13);
QM_SLOT_COUNT(IComponentVtbl, 14);

struct IAudioProcessor;

// Arrangements, set-up and the process call.
struct IAudioProcessorVtbl {
    // [main thread, any state]
    tresult (*queryInterface)(IAudioProcessor* self, const TUID iid, void** obj);
    // [main thread, any state]
    uint32 (*addRef)(IAudioProcessor* self);
    // [main thread, any state]
    uint32 (*release)(IAudioProcessor* self);
    // [main thread, initialised, not active]
    // Whether the object takes these buses.
    tresult (*setBusArrangements)(IAudioProcessor* self, SpeakerArrangement* inputs, int32 numIns,
                                  SpeakerArrangement* outputs, int32 numOuts);
    // [main thread, initialised]
    tresult (*getBusArrangement)(IAudioProcessor* self, BusDirection dir, int32 index,
                                 SpeakerArrangement* arr);
    // [main thread, initialised]
    // A kSample value.
    tresult (*canProcessSampleSize)(IAudioProcessor* self, int32 symbolicSampleSize);
    // [main thread, initialised]
    uint32 (*getLatencySamples)(IAudioProcessor* self);
    // [main thread, initialised, not active]
    tresult (*setupProcessing)(IAudioProcessor* self, ProcessSetup* setup);
    // [audio or main thread, active]
    // Processing starts or stops.
    tresult (*setProcessing)(IAudioProcessor* self, TBool state);
    // [audio thread, active]
    // One block; never waits, never allocates.
    tresult (*process)(IAudioProcessor* self, ProcessData* data);
    // [main thread, initialised]
    uint32 (*getTailSamples)(IAudioProcessor* self);
};

struct IAudioProcessor {
    const IAudioProcessorVtbl* vtbl;
};

QM_FUNKNOWN_SLOTS(IAudioProcessorVtbl);
QM_SLOT(IAudioProcessorVtbl, setBusArrangements, 3);
QM_SLOT(IAudioProcessorVtbl, getBusArrangement, 4);
QM_SLOT(IAudioProcessorVtbl, canProcessSampleSize, 5);
QM_SLOT(IAudioProcessorVtbl, getLatencySamples, 6);
QM_SLOT(IAudioProcessorVtbl, setupProcessing, 7);
QM_SLOT(IAudioProcessorVtbl, setProcessing, 8);
QM_SLOT(IAudioProcessorVtbl, process, 9);
QM_SLOT(IAudioProcessorVtbl, getTailSamples, 10);
QM_SLOT_COUNT(IAudioProcessorVtbl, 11);

struct IProcessContextRequirements;

struct IProcessContextRequirementsVtbl {
    // [main thread, any state]
    tresult (*queryInterface)(IProcessContextRequirements* self, const TUID iid, void** obj);
    // [main thread, any state]
    uint32 (*addRef)(IProcessContextRequirements* self);
    // [main thread, any state]
    uint32 (*release)(IProcessContextRequirements* self);
    // [main thread, initialised, not active]
    // Flags of the process-context fields the processor needs.
    uint32 (*getProcessContextRequirements)(IProcessContextRequirements* self);
};

struct IProcessContextRequirements {
    const IProcessContextRequirementsVtbl* vtbl;
};

QM_FUNKNOWN_SLOTS(IProcessContextRequirementsVtbl);
QM_SLOT(IProcessContextRequirementsVtbl, getProcessContextRequirements, 3);
QM_SLOT_COUNT(IProcessContextRequirementsVtbl, 4);
