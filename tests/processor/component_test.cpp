// The processor's own operations: interfaces and reference counts, the
// lifetime, the buses and their activation, arrangements, sample sizes and rate.
#include <cstdlib>
#include <cstring>

#include "plugin_fixture.h"
#include "quillmere/class_ids.h"
#include "vst3/controller.h"

namespace {

using Vst3Component = ProcessorTest;

// ---------------------------------------------------------------------------
// FUnknown through all three interfaces

void* interfaceAt(PluginObject* plugin, int which)
{
    // The index is shared with QueryCase::expected: 0, 1 and 2 stand for the same interfaces
    // there.
    switch (which) {
    case 0: return componentOf(plugin);
    case 1: return audioProcessorOf(plugin);
    case 2: return contextRequirementsOf(plugin);
    default: return nullptr;
    }
}

// Each interface's three FUnknown slots sit at the start of its table.
const FUnknownVtbl& unknownTable(void* iface)
{
    // An interface pointer is the address of a field that holds a pointer to the function table.
    // The first dereference reads that pointer, the second reaches the table itself.
    return **static_cast<const FUnknownVtbl**>(iface);
}

struct QueryCase {
    const char* name;
    const Uid& iid;
    // FUnknown and IPluginBase share index 0 with IComponent, so the three answer with one and the
    // same pointer.
    int expected;  // interfaceAt index, or -1 for none
};

// The last three are interfaces the processor does not offer. The controller's are among them,
// since controller and processor are separate classes.
const QueryCase queryCases[] = {
    {"FUnknown", kFUnknownIid, 0},
    {"IPluginBase", kIPluginBaseIid, 0},
    {"IComponent", kIComponentIid, 0},
    {"IAudioProcessor", kIAudioProcessorIid, 1},
    {"IProcessContextRequirements", kIProcessContextRequirementsIid, 2},
    {"IEditController", kIEditControllerIid, -1},
    {"IConnectionPoint", kIConnectionPointIid, -1},
    {"IBStream", kIBStreamIid, -1},
};

TEST_F(Vst3Component, QueryInterfaceAnswersTheSameThroughEveryInterface)
{
    // Asks all eight ids through each of the three interfaces, 24 queries in all. A host may
    // compare the FUnknown pointers it gets to tell whether two interfaces belong to one object,
    // so the answer must not depend on the interface asked.
    for (int through = 0; through < 3; ++through) {
        void* iface = interfaceAt(plugin, through);
        for (const QueryCase& c : queryCases) {
            SCOPED_TRACE(testing::Message() << "through " << through << ", asking " << c.name);
            const int32 before = plugin->refCount;
            // Starts as a non-null value, so a refusal passes only if queryInterface writes null
            // itself.
            void* obj = reinterpret_cast<void*>(1);
            const tresult result = unknownTable(iface).queryInterface(static_cast<FUnknown*>(iface),
                                                                      c.iid.bytes, &obj);
            if (c.expected < 0) {
                EXPECT_EQ(result, kNoInterface);
                EXPECT_EQ(obj, nullptr);
                EXPECT_EQ(plugin->refCount, before);
            } else {
                EXPECT_EQ(result, kResultOk);
                EXPECT_EQ(obj, interfaceAt(plugin, c.expected));
                EXPECT_EQ(plugin->refCount, before + 1);
                // A successful query adds a reference that the caller owns. It is given back
                // through the interface just received, so each query starts from the same count.
                unknownTable(obj).release(static_cast<FUnknown*>(obj));
            }
        }
    }
    EXPECT_EQ(plugin->refCount, 1);
}

TEST_F(Vst3Component, OneCountServesAllThreeInterfacesAndTheLastReleaseFrees)
{
    // The fixture's own reference is the 1. The addRefs answer 2, 3 and 4 and the releases 3, 2
    // and 1, each being the count after the call. Counting per interface would answer 2 three
    // times.
    uint32 expected = 1;
    for (int through = 0; through < 3; ++through) {
        void* iface = interfaceAt(plugin, through);
        EXPECT_EQ(unknownTable(iface).addRef(static_cast<FUnknown*>(iface)), ++expected);
    }
    for (int through = 0; through < 3; ++through) {
        void* iface = interfaceAt(plugin, through);
        EXPECT_EQ(unknownTable(iface).release(static_cast<FUnknown*>(iface)), --expected);
    }
    // Three references, three releases through IAudioProcessor: the last frees
    // the record (the sanitizer stages see a double free or a leak).
    IAudioProcessor* p = processor();
    // Fetched while the record is alive, because the last release below goes through it after
    // plugin has been cleared.
    IComponent* c = component();
    void* obj = nullptr;
    ASSERT_EQ(p->vtbl->queryInterface(p, kIComponentIid.bytes, &obj), kResultOk);
    // The component interface is at the very start of the record, so the two addresses are equal.
    EXPECT_EQ(obj, static_cast<void*>(plugin));
    p->vtbl->addRef(p);
    // One reference from the fixture, one from the query and one from addRef.
    EXPECT_EQ(plugin->refCount, 3);
    EXPECT_EQ(p->vtbl->release(p), 2u);
    EXPECT_EQ(p->vtbl->release(p), 1u);
    // Cleared while c still holds the last reference, so the fixture's pointer does not dangle
    // once the next call frees the record.
    plugin = nullptr;
    EXPECT_EQ(c->vtbl->release(c), 0u);
}

// ---------------------------------------------------------------------------
// Lifetime

TEST_F(Vst3Component, InitializeSetsTheDefaultsAndRefusesASecondCall)
{
    IComponent* c = component();
    ASSERT_EQ(c->vtbl->initialize(c, asUnknown(context)), kResultOk);
    EXPECT_EQ(plugin->context, asUnknown(context));
    const float defaults[2] = {1000.0f, 0.5f};
    // The defaults must reach three places: the current parameter values, the state values and,
    // checked below the loop, the engine itself.
    for (size_t row = 0; row < 2; ++row) {
        EXPECT_EQ(plugin->core.paramValues[row], defaults[row]);
        EXPECT_EQ(plugin->core.stateValues[row], defaults[row]);
    }
    EXPECT_EQ(engineCutoff(), 1000.0f);
    EXPECT_EQ(engineQ(), 0.5f);
    EXPECT_EQ(plugin->core.syncLock, 0);
    EXPECT_EQ(plugin->synced, 1);
    EXPECT_EQ(plugin->core.stateChanged, 0);
    EXPECT_EQ(plugin->busesActive, 0);
    EXPECT_EQ(plugin->inputActive, 0);
    EXPECT_EQ(plugin->outputActive, 0);
    EXPECT_EQ(plugin->mem, nullptr);

    EXPECT_EQ(c->vtbl->initialize(c, asUnknown(context)), kResultFalse);
    EXPECT_EQ(plugin->context, asUnknown(context));
}

TEST_F(Vst3Component, TerminateFreesTheScratchAndAFreshInitializeStartsOver)
{
    startProcessing();
    // Normalised 1.0 is the top of the cutoff range, 20000, which differs from the default. The
    // later return to 1000 can therefore come only from initialize.
    automate(cutoffId, 1.0);
    ASSERT_EQ(plugin->core.paramValues[0], 20000.0f);
    IComponent* c = component();
    // Must come from malloc, to match the way the plug-in frees it.
    plugin->mem = std::malloc(16);  // as if an engine had asked for scratch memory
    EXPECT_EQ(c->vtbl->terminate(c), kResultOk);
    EXPECT_EQ(plugin->context, nullptr);
    EXPECT_EQ(plugin->mem, nullptr);
    EXPECT_EQ(plugin->core.paramValues[0], 20000.0f) << "terminate changes nothing else";
    // The bus flag outlives terminate and is cleared by the next initialize, as the last check of
    // this test shows. Code that runs in between cannot take the flag as a sign that the object is
    // initialised.
    EXPECT_EQ(plugin->busesActive, 1);

    ASSERT_EQ(c->vtbl->initialize(c, asUnknown(context)), kResultOk);
    EXPECT_EQ(plugin->core.paramValues[0], 1000.0f);
    EXPECT_EQ(plugin->core.stateValues[0], 1000.0f);
    EXPECT_EQ(engineCutoff(), 1000.0f);
    EXPECT_EQ(plugin->busesActive, 0);
}

TEST_F(Vst3Component, AnInitializeWithoutContextLeavesTheObjectOpenToAnother)
{
    IComponent* c = component();
    // A null context is accepted but does not count as initialised, so the second call is not
    // refused. It is the stored context that makes a later initialize fail, which is also why one
    // succeeds after terminate has set it to null.
    EXPECT_EQ(c->vtbl->initialize(c, nullptr), kResultOk);
    EXPECT_EQ(c->vtbl->initialize(c, asUnknown(context)), kResultOk);
    EXPECT_EQ(plugin->context, asUnknown(context));
}

TEST_F(Vst3Component, ControllerClassIdIsCopiedWhole)
{
    IComponent* c = component();
    TUID id;
    // The fill makes any of the 16 bytes that were not copied stand out in the comparison.
    std::memset(id, 0x5A, sizeof id);
    EXPECT_EQ(c->vtbl->getControllerClassId(c, id), kResultOk);
    EXPECT_EQ(std::memcmp(id, dataControllerCID.bytes, 16), 0);
    // A null destination is refused with kResultFalse instead of being written to.
    EXPECT_EQ(c->vtbl->getControllerClassId(c, nullptr), kResultFalse);
}

// ---------------------------------------------------------------------------
// Answers without state

TEST_F(Vst3Component, FixedAnswers)
{
    IComponent* c = component();
    IAudioProcessor* p = processor();
    IProcessContextRequirements* r = contextRequirementsOf(plugin);
    RoutingInfo in{}, out{};
    EXPECT_EQ(c->vtbl->setIoMode(c, 0), kNotImplemented);
    EXPECT_EQ(c->vtbl->getRoutingInfo(c, &in, &out), kNotImplemented);
    EXPECT_EQ(p->vtbl->setProcessing(p, 1), kNotImplemented);
    EXPECT_EQ(p->vtbl->setProcessing(p, 0), kNotImplemented);
    EXPECT_EQ(p->vtbl->canProcessSampleSize(p, kSample32), kResultOk);
    EXPECT_EQ(p->vtbl->canProcessSampleSize(p, kSample64), kNotImplemented);
    // 2 is neither of the two sample sizes, and it gets the same answer as the 64-bit one.
    EXPECT_EQ(p->vtbl->canProcessSampleSize(p, 2), kNotImplemented);
    // These three share their signature with addRef and release: with a second
    // reference held, a counting slot in their place answers with a count.
    ASSERT_EQ(c->vtbl->addRef(c), 2u);
    EXPECT_EQ(p->vtbl->getLatencySamples(p), 0u);
    EXPECT_EQ(p->vtbl->getTailSamples(p), 0u);
    EXPECT_EQ(r->vtbl->getProcessContextRequirements(r), 0u);
    // Answers 1 only if the count was still 2, so this also shows that the three calls above left
    // it alone.
    EXPECT_EQ(c->vtbl->release(c), 1u);
}

// ---------------------------------------------------------------------------
// Buses

struct BusCase {
    MediaType type;
    BusDirection dir;
    int32 index;
    // Also the index into the expected bus infos further down, so the order of input and output
    // has to match there.
    int expected;  // 0 input, 1 output, -1 no such bus
};

// Besides the two real buses, the table goes one past the last index, below the first, and outside
// the known directions and media types. Event buses are absent in both directions.
const BusCase busCases[] = {
    {kAudio, kInput, 0, 0},   {kAudio, kOutput, 0, 1},  {kAudio, kInput, 1, -1},
    {kAudio, kOutput, 1, -1}, {kAudio, kInput, -1, -1}, {kAudio, 2, 0, -1},
    {kEvent, kInput, 0, -1},  {kEvent, kOutput, 0, -1}, {2, kInput, 0, -1},
};

TEST_F(Vst3Component, BusCountIsOneAudioBusEachWay)
{
    IComponent* c = component();
    EXPECT_EQ(c->vtbl->getBusCount(c, kAudio, kInput), 1);
    EXPECT_EQ(c->vtbl->getBusCount(c, kAudio, kOutput), 1);
    // An unknown direction or media type counts zero buses, whereas the calls that take a bus
    // index answer kInvalidArgument for it.
    EXPECT_EQ(c->vtbl->getBusCount(c, kAudio, 2), 0);
    EXPECT_EQ(c->vtbl->getBusCount(c, kEvent, kInput), 0);
    EXPECT_EQ(c->vtbl->getBusCount(c, kEvent, kOutput), 0);
}

TEST_F(Vst3Component, BusInfoWritesEveryByteOfAnExistingBusAndNothingOtherwise)
{
    BusInfo expected[2];
    std::memset(expected, 0, sizeof expected);
    const char16 inputName[] = u"Input";
    const char16 outputName[] = u"Output";
    // The whole structures are compared with memcmp, so the name units behind the text count as
    // well. The empty braces make them zero, and the copies below bring in just the text and its
    // zero unit.
    expected[0] = {kAudio, kInput, 1, {}, kMain, kDefaultActive};
    std::memcpy(expected[0].name, inputName, sizeof inputName);
    expected[1] = {kAudio, kOutput, 1, {}, kMain, kDefaultActive};
    std::memcpy(expected[1].name, outputName, sizeof outputName);

    IComponent* c = component();
    for (const BusCase& b : busCases) {
        SCOPED_TRACE(testing::Message() << b.type << "/" << b.dir << "/" << b.index);
        BusInfo info;
        // With this fill a field or name unit that getBusInfo skips differs from the expected
        // zeros. For a bus that does not exist, the copy taken next proves that not one byte was
        // written.
        std::memset(&info, 0x5A, sizeof info);
        BusInfo untouched = info;
        const tresult result = c->vtbl->getBusInfo(c, b.type, b.dir, b.index, &info);
        if (b.expected < 0) {
            EXPECT_EQ(result, kInvalidArgument);
            EXPECT_EQ(std::memcmp(&info, &untouched, sizeof info), 0);
        } else {
            EXPECT_EQ(result, kResultOk);
            EXPECT_EQ(std::memcmp(&info, &expected[b.expected], sizeof info), 0);
        }
    }
}

TEST_F(Vst3Component, ActivateBusRecordsOnlyExistingBuses)
{
    IComponent* c = component();
    ASSERT_EQ(c->vtbl->initialize(c, asUnknown(context)), kResultOk);
    for (const BusCase& b : busCases) {
        SCOPED_TRACE(testing::Message() << b.type << "/" << b.dir << "/" << b.index);
        // Both flags are cleared before each case, so a flag found set was set by this call, and
        // activating one bus is seen to leave the other alone.
        plugin->inputActive = 0;
        plugin->outputActive = 0;
        const tresult result = c->vtbl->activateBus(c, b.type, b.dir, b.index, 1);
        EXPECT_EQ(result, b.expected < 0 ? kInvalidArgument : kResultOk);
        EXPECT_EQ(plugin->inputActive, b.expected == 0 ? 1 : 0);
        EXPECT_EQ(plugin->outputActive, b.expected == 1 ? 1 : 0);
    }
}

TEST_F(Vst3Component, BusesCountAsActiveOnlyFromTheNextActivation)
{
    IComponent* c = component();
    IAudioProcessor* p = processor();
    ASSERT_EQ(c->vtbl->initialize(c, asUnknown(context)), kResultOk);
    ProcessSetup setup = {0, kSample32, maxBlock, 48000.0};
    p->vtbl->setupProcessing(p, &setup);

    c->vtbl->activateBus(c, kAudio, kInput, 0, 1);
    // Activation succeeds with one bus inactive. What the host learns from the result says nothing
    // about busesActive, which needs both buses.
    EXPECT_EQ(c->vtbl->setActive(c, 1), kResultOk);
    EXPECT_EQ(plugin->busesActive, 0) << "the output bus is not active";

    c->vtbl->activateBus(c, kAudio, kOutput, 0, 1);
    EXPECT_EQ(plugin->busesActive, 0) << "read only at activation";
    // A second activation without a deactivation between them still reads the flags afresh.
    EXPECT_EQ(c->vtbl->setActive(c, 1), kResultOk);
    EXPECT_EQ(plugin->busesActive, 1);

    // The input bus goes inactive, but busesActive stays 1 through setActive(0) and drops at the
    // following setActive(1). The flag is thus a snapshot taken on activation and not a live view
    // of the two buses.
    c->vtbl->activateBus(c, kAudio, kInput, 0, 0);
    EXPECT_EQ(c->vtbl->setActive(c, 0), kResultOk);
    EXPECT_EQ(plugin->busesActive, 1) << "deactivation changes nothing";
    EXPECT_EQ(c->vtbl->setActive(c, 1), kResultOk);
    EXPECT_EQ(plugin->busesActive, 0);
}

TEST_F(Vst3Component, SetActiveFreesScratchMemoryEitherWay)
{
    startProcessing();
    IComponent* c = component();
    // Takes deactivation first and then activation, with new scratch memory each time, since both
    // paths have to free it and set the pointer to null. A pointer left behind would be freed
    // twice.
    for (TBool state : {TBool{0}, TBool{1}}) {
        plugin->mem = std::malloc(16);
        EXPECT_EQ(c->vtbl->setActive(c, state), kResultOk);
        EXPECT_EQ(plugin->mem, nullptr);
    }
}

// ---------------------------------------------------------------------------
// Arrangements, rate

TEST_F(Vst3Component, OnlyOneMonoInputAndOneMonoOutputAreAccepted)
{
    constexpr SpeakerArrangement stereo = 3;
    struct Case {
        // Two entries, because some cases pass a count of 2. Entries not listed are zero.
        SpeakerArrangement in[2];
        int32 numIns;
        SpeakerArrangement out[2];
        int32 numOuts;
        tresult expected;
    };
    // A negative count is an invalid argument, while a count of 0 or 2, or a first arrangement
    // that is not mono, is a plain kResultFalse. The counts matter by themselves: two mono inputs
    // are refused although the first one matches.
    const Case cases[] = {
        {{kSpeakerM}, 1, {kSpeakerM}, 1, kResultOk},
        {{stereo}, 1, {stereo}, 1, kResultFalse},
        {{kSpeakerM}, 1, {stereo}, 1, kResultFalse},
        {{stereo}, 1, {kSpeakerM}, 1, kResultFalse},
        {{kSpeakerM, kSpeakerM}, 2, {kSpeakerM}, 1, kResultFalse},
        {{kSpeakerM}, 1, {kSpeakerM, kSpeakerM}, 2, kResultFalse},
        {{}, 0, {}, 0, kResultFalse},
        {{kSpeakerM}, -1, {kSpeakerM}, 1, kInvalidArgument},
        {{kSpeakerM}, 1, {kSpeakerM}, -1, kInvalidArgument},
    };
    IAudioProcessor* p = processor();
    for (const Case& c : cases) {
        // Copies, so that nothing the call might write into its arrays can reach the table.
        SpeakerArrangement in[2] = {c.in[0], c.in[1]};
        SpeakerArrangement out[2] = {c.out[0], c.out[1]};
        EXPECT_EQ(p->vtbl->setBusArrangements(p, in, c.numIns, out, c.numOuts), c.expected)
            << c.numIns << " in, " << c.numOuts << " out, first " << c.in[0] << "/" << c.out[0];
    }
}

TEST_F(Vst3Component, BusArrangementIsMonoForTheTwoBuses)
{
    struct Case {
        BusDirection dir;
        int32 index;
        tresult expected;
    };
    const Case cases[] = {{kInput, 0, kResultOk},         {kOutput, 0, kResultOk},
                          {kOutput, 1, kInvalidArgument}, {kInput, -1, kInvalidArgument},
                          {2, 0, kInvalidArgument}};
    IAudioProcessor* p = processor();
    for (const Case& c : cases) {
        // A mark that is not the mono arrangement. It must survive a refused call, so a host's
        // variable is not changed by asking for a bus that does not exist.
        SpeakerArrangement arr = 7;
        EXPECT_EQ(p->vtbl->getBusArrangement(p, c.dir, c.index, &arr), c.expected) << c.dir << "/" << c.index;
        // The number is spelled out instead of kSpeakerM, which ties the test to the value hosts
        // use, bit 19, and not to the constant's own definition.
        EXPECT_EQ(arr, c.expected == kResultOk ? SpeakerArrangement{0x80000} : SpeakerArrangement{7});
    }
}

TEST_F(Vst3Component, SampleRateIsNarrowedAndReachesTheEngineAtActivation)
{
    startProcessing();
    IComponent* c = component();
    IAudioProcessor* p = processor();
    // Depends on the rate the filter was prepared for, so it serves as a witness of when the
    // engine learns of a new one.
    const float preparedFor48k = plugin->core.engine.filterCoeffs.piOverRate;

    ProcessSetup setup = {0, kSample32, maxBlock, 44100.0};
    EXPECT_EQ(p->vtbl->setupProcessing(p, &setup), kResultOk);
    // setupProcessing stores the rate at once but leaves the engine as it was. Between this call
    // and the next activation the record and the engine therefore hold different rates.
    EXPECT_EQ(plugin->sampleRate, 44100.0f);
    EXPECT_EQ(plugin->core.engine.filterCoeffs.piOverRate, preparedFor48k) << "not before setActive(true)";
    // Off and on again, the order in which a host changes the rate. The engine is prepared anew on
    // the way.
    c->vtbl->setActive(c, 0);
    c->vtbl->setActive(c, 1);
    EXPECT_NE(plugin->core.engine.filterCoeffs.piOverRate, preparedFor48k);

    setup.sampleRate = 48000.123456789;
    p->vtbl->setupProcessing(p, &setup);
    // Near 48000 neighbouring floats are 1/256 apart, so the rate is stored as 48000.125.
    // Comparing with the unrounded double would fail.
    EXPECT_EQ(plugin->sampleRate, static_cast<float>(48000.123456789));
}

}  // namespace
