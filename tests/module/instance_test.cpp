// Instance creation through the factory's createInstance: which class and which
// interface make an object, what the new record holds, and what a refusal leaves.
//
// The C heap is reached through the link-time seam of the test programs
// (support/heap_seam.h; it sees calloc too, which the compiler may make of a
// malloc and a zero fill): it counts the allocations of a call and can fail the
// next one. The module itself calls the C heap as it stands.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

#include "controller/controller_object.h"
#include "module/factory_object.h"
#include "processor/plugin_object.h"
#include "quillmere/record.h"
#include "support/heap_seam.h"
#include "vst3/component.h"

namespace {

// Class ids in both byte orders, as the class table lists them. Each build
// defines its classes in one order only.
constexpr unsigned char processorPlain[16] = {0xCB, 0x43, 0x3B, 0x8C, 0x50, 0x01, 0x4E, 0x06,
                                              0x96, 0x3C, 0x1D, 0x78, 0x05, 0xD8, 0xD5, 0xBE};
constexpr unsigned char processorCom[16] = {0x8C, 0x3B, 0x43, 0xCB, 0x01, 0x50, 0x06, 0x4E,
                                            0x96, 0x3C, 0x1D, 0x78, 0x05, 0xD8, 0xD5, 0xBE};
constexpr unsigned char controllerPlain[16] = {0xFD, 0x99, 0xB4, 0xF2, 0x3D, 0xBF, 0x44, 0x47,
                                               0xBE, 0xA6, 0x88, 0x58, 0xAB, 0x8F, 0xC3, 0x5D};
constexpr unsigned char controllerCom[16] = {0xF2, 0xB4, 0x99, 0xFD, 0xBF, 0x3D, 0x47, 0x44,
                                             0xBE, 0xA6, 0x88, 0x58, 0xAB, 0x8F, 0xC3, 0x5D};
#if QM_WINDOWS
const unsigned char* const processorCid = processorCom;
const unsigned char* const controllerCid = controllerCom;
const unsigned char* const processorOtherOrder = processorPlain;
const unsigned char* const controllerOtherOrder = controllerPlain;
#else
const unsigned char* const processorCid = processorPlain;
const unsigned char* const controllerCid = controllerPlain;
const unsigned char* const processorOtherOrder = processorCom;
const unsigned char* const controllerOtherOrder = controllerCom;
#endif

FIDString idOf(const unsigned char* bytes) { return reinterpret_cast<FIDString>(bytes); }

constexpr std::size_t componentTable = offsetof(PluginObject, vtblIComponent);
constexpr std::size_t audioProcessorTable = offsetof(PluginObject, vtblIAudioProcessor);
constexpr std::size_t contextRequirementsTable = offsetof(PluginObject, vtblIProcessContextRequirements);
constexpr std::size_t editControllerTable = offsetof(ControllerObject, vtblIEditController);

// What one call did: its result, what it wrote into obj, and how often it
// allocated.
struct Creation {
    tresult result;
    void* obj;
    long allocations;
};

// obj starts out as this mark, so that an untouched obj can be told from null.
void* const untouched = reinterpret_cast<void*>(0x5A5A5A5A);

Creation create(FIDString cid, FIDString iid)
{
    void* obj = untouched;
    long before = heapAllocations();
    tresult result = factory.vtbl->createInstance(&factory, cid, iid, &obj);
    return {result, obj, heapAllocations() - before};
}

Creation create(FIDString cid, const Uid& iid) { return create(cid, iid.bytes); }

// Releases an interface pointer of a new object through its own table.
uint32 releaseNew(void* iface)
{
    auto* unknown = static_cast<FUnknown*>(iface);
    return unknown->vtbl->release(unknown);
}

// ---------------------------------------------------------------------------

TEST(Vst3FactoryCreateInstance, AProcessorThroughEachOfItsInterfaces)
{
    struct Case {
        const char* name;
        const Uid& iid;
        std::size_t table;
    };
    const Case cases[] = {
        {"FUnknown", kFUnknownIid, componentTable},
        {"IPluginBase", kIPluginBaseIid, componentTable},
        {"IComponent", kIComponentIid, componentTable},
        {"IAudioProcessor", kIAudioProcessorIid, audioProcessorTable},
        {"IProcessContextRequirements", kIProcessContextRequirementsIid, contextRequirementsTable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Creation made = create(idOf(processorCid), c.iid);
        ASSERT_EQ(made.result, kResultOk);
        EXPECT_EQ(made.allocations, 1);
        auto* record = recordOf<PluginObject>(static_cast<char*>(made.obj), c.table);
        EXPECT_EQ(record->vtblIComponent, &pluginVtblIComponent);
        EXPECT_EQ(record->vtblIAudioProcessor, &pluginVtblIAudioProcessor);
        EXPECT_EQ(record->vtblIProcessContextRequirements, &pluginVtblIProcessContextRequirements);
        EXPECT_EQ(record->refCount, 1);
        EXPECT_EQ(record->context, nullptr);
        EXPECT_EQ(releaseNew(made.obj), 0u);
    }
}

TEST(Vst3FactoryCreateInstance, AControllerThroughIEditControllerAndItsBases)
{
    for (const Uid* iid : {&kFUnknownIid, &kIPluginBaseIid, &kIEditControllerIid}) {
        Creation made = create(idOf(controllerCid), *iid);
        ASSERT_EQ(made.result, kResultOk);
        EXPECT_EQ(made.allocations, 1);
        auto* record = recordOf<ControllerObject>(static_cast<char*>(made.obj), editControllerTable);
        EXPECT_EQ(made.obj, record) << "the IEditController pointer is the record's start";
        EXPECT_EQ(record->vtblIEditController, &controllerVtblIEditController);
        EXPECT_EQ(record->vtblIMidiMapping, &controllerVtblIMidiMapping);
        EXPECT_EQ(record->refCount, 1);
        EXPECT_EQ(record->context, nullptr);
        EXPECT_EQ(record->componentHandler, nullptr);
        EXPECT_EQ(releaseNew(made.obj), 0u);
    }
}

TEST(Vst3FactoryCreateInstance, TheNewObjectsOnlyReferenceIsTheCallers)
{
    Creation made = create(idOf(processorCid), kIAudioProcessorIid);
    ASSERT_EQ(made.result, kResultOk);
    auto* audio = static_cast<IAudioProcessor*>(made.obj);
    auto* record = recordOf<PluginObject>(audio, audioProcessorTable);
    ASSERT_EQ(record->refCount, 1);

    void* component = nullptr;
    ASSERT_EQ(audio->vtbl->queryInterface(audio, kIComponentIid.bytes, &component), kResultOk);
    EXPECT_EQ(component, record);
    EXPECT_EQ(record->refCount, 2);
    EXPECT_EQ(audio->vtbl->release(audio), 1u);
    EXPECT_EQ(releaseNew(component), 0u);
}

TEST(Vst3FactoryCreateInstance, AKnownClassRefusesAnInterfaceItDoesNotOfferHereAndAllocatesNothing)
{
    struct Case {
        const char* name;
        const unsigned char* cid;
        const Uid& iid;
    };
    const Case cases[] = {
        {"processor as IEditController", processorCid, kIEditControllerIid},
        {"processor as IMidiMapping", processorCid, kIMidiMappingIid},
        {"processor as IConnectionPoint", processorCid, kIConnectionPointIid},
        // The controller's own queryInterface offers IMidiMapping; creation does not.
        {"controller as IMidiMapping", controllerCid, kIMidiMappingIid},
        {"controller as IComponent", controllerCid, kIComponentIid},
        {"controller as IAudioProcessor", controllerCid, kIAudioProcessorIid},
        {"controller as IEditController2", controllerCid, kIEditController2Iid},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Creation made = create(idOf(c.cid), c.iid);
        EXPECT_EQ(made.result, kNoInterface);
        EXPECT_EQ(made.obj, untouched);
        EXPECT_EQ(made.allocations, 0);
    }
}

TEST(Vst3FactoryCreateInstance, AClassIdOfNeitherClassGivesNull)
{
    const unsigned char zeros[16] = {};
    struct Case {
        const char* name;
        FIDString cid;
    };
    // Each build defines its classes in its own byte order only: the other order
    // is a class id like any unknown one.
    const Case cases[] = {
        {"zeros", idOf(zeros)},
        {"an interface id", kIComponentIid.bytes},
        {"the processor in the other byte order", idOf(processorOtherOrder)},
        {"the controller in the other byte order", idOf(controllerOtherOrder)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Creation made = create(c.cid, kIComponentIid);
        EXPECT_EQ(made.result, kNoInterface);
        EXPECT_EQ(made.obj, nullptr);
        EXPECT_EQ(made.allocations, 0);
        made = create(c.cid, kIEditControllerIid);
        EXPECT_EQ(made.result, kNoInterface);
        EXPECT_EQ(made.obj, nullptr);
    }
}

TEST(Vst3FactoryCreateInstance, AFailedAllocationIsOutOfMemoryAndLeavesObjUntouched)
{
    for (const unsigned char* cid : {processorCid, controllerCid}) {
        heapFailNextAllocation();
        Creation made = create(idOf(cid), kFUnknownIid);
        EXPECT_EQ(made.result, kOutOfMemory);
        EXPECT_EQ(made.obj, untouched);
        EXPECT_EQ(made.allocations, 1);
    }
    heapFailNothing();
}

// Hosts may create instances on several threads at once.
TEST(Vst3FactoryCreateInstance, ConcurrentCreationsMakeSeparateObjects)
{
    auto work = [] {
        for (int i = 0; i < 500; ++i) {
            void* processor = nullptr;
            void* controller = nullptr;
            factory.vtbl->createInstance(&factory, idOf(processorCid), kIComponentIid.bytes, &processor);
            factory.vtbl->createInstance(&factory, idOf(controllerCid), kIEditControllerIid.bytes, &controller);
            if (processor == nullptr || controller == nullptr || processor == controller ||
                releaseNew(processor) != 0 || releaseNew(controller) != 0)
                return false;
        }
        return true;
    };
    std::vector<std::thread> threads;
    std::atomic<int> good{0};
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] { good += work() ? 1 : 0; });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(good, 4);
}

}  // namespace
