// What a host reads from the factory: the vendor, and both classes in the three
// record forms, byte for byte where the bytes are fixed.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "support/loaded_module.h"
#include "vst3/component.h"
#include "vst3/controller.h"

namespace {

// Class ids as each platform stores them: plain order, or COM order on Windows.
#if QM_WINDOWS
constexpr unsigned char processorCid[16] = {0x8C, 0x3B, 0x43, 0xCB, 0x01, 0x50, 0x06, 0x4E,
                                            0x96, 0x3C, 0x1D, 0x78, 0x05, 0xD8, 0xD5, 0xBE};
constexpr unsigned char controllerCid[16] = {0xF2, 0xB4, 0x99, 0xFD, 0xBF, 0x3D, 0x47, 0x44,
                                             0xBE, 0xA6, 0x88, 0x58, 0xAB, 0x8F, 0xC3, 0x5D};
#else
// The COM form above is this id with its first eight bytes regrouped: CB 43 3B 8C is stored
// reversed as 8C 3B 43 CB, 50 01 as 01 50, and 4E 06 as 06 4E. The last eight bytes are the same
// in both orders, so a new id must be written out in both branches by this rule.
constexpr unsigned char processorCid[16] = {0xCB, 0x43, 0x3B, 0x8C, 0x50, 0x01, 0x4E, 0x06,
                                            0x96, 0x3C, 0x1D, 0x78, 0x05, 0xD8, 0xD5, 0xBE};
constexpr unsigned char controllerCid[16] = {0xFD, 0x99, 0xB4, 0xF2, 0x3D, 0xBF, 0x44, 0x47,
                                             0xBE, 0xA6, 0x88, 0x58, 0xAB, 0x8F, 0xC3, 0x5D};
#endif

// One row serves all three record forms; each test compares just the fields its form has. cid
// points to 16 raw bytes with no terminator, so it is compared by length.
struct ExpectedClass {
    const unsigned char* cid;
    const char* category;
    const char* name;
    // A full array, not a pointer: the initialiser fills the units after the text with zeros,
    // which lets ClassInfoUnicode compare the whole field at once.
    char16 nameW[64];
    uint32 classFlags;
    const char* subCategories;
};

// The rows stand in the factory's order, since the tests use the class index as the row index: 0
// is the processor, 1 the controller.
const ExpectedClass expectedClasses[] = {
    {processorCid, "Audio Module Class", "Lumivarden notch filter example",
     u"Lumivarden notch filter example", 1, "Fx|Filter"},
    {controllerCid, "Component Controller Class", "Lumivarden notch filter example Controller",
     u"Lumivarden notch filter example Controller", 0, ""},
};

// The project's version, as the build gives it.
constexpr char16 versionW[64] = u"" QM_VERSION;
// Kept apart from the 8-bit text: ClassInfo2 expects a longer string in its record, so neither can
// be derived from the other.
constexpr char16 sdkVersionW[64] = u"VST 3.7.12";

// The module is loaded once for the whole suite and every test asks the same factory object, so a
// test must leave it as it found it.
class Vst3Factory : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // A failed ASSERT returns from this function at once, so a module that did not load is not
        // asked for its factory.
        ASSERT_TRUE(loadModule(builtModulePath(), module));
        IPluginFactory* plain = module.getPluginFactory();
        ASSERT_EQ(plain->vtbl->queryInterface(plain, kIPluginFactory3Iid.bytes,
                                              reinterpret_cast<void**>(&factory)),
                  kResultOk);
    }
    // The factory belongs to the loaded module, so the pointer must not be used after this.
    static void TearDownTestSuite() { unloadModule(module); }

    static LoadedModule module;
    static IPluginFactory3* factory;
};

LoadedModule Vst3Factory::module;
IPluginFactory3* Vst3Factory::factory = nullptr;

TEST_F(Vst3Factory, FactoryInfoNamesTheVendorAndOffersUnicode)
{
    PFactoryInfo info;
    // Filled with a non-zero byte, so that a terminator found below was written by the call and
    // not left over in memory.
    std::memset(&info, 0x5A, sizeof info);
    ASSERT_EQ(factory->vtbl->getFactoryInfo(factory, &info), kResultOk);
    EXPECT_STREQ(info.vendor, "Corvanel");
    // The bounded search shows that the terminator lies inside the field; strlen alone would run
    // on into what follows.
    EXPECT_NE(std::memchr(info.url, 0, sizeof info.url), nullptr);
    EXPECT_NE(std::memchr(info.email, 0, sizeof info.email), nullptr);
    EXPECT_GT(std::strlen(info.url), 0u);
    EXPECT_GT(std::strlen(info.email), 0u);
    // The whole value is compared, so an additional flag would fail here too.
    EXPECT_EQ(info.flags, 16);
}

TEST_F(Vst3Factory, AnswersItsFourInterfacesAndNoOther)
{
    const Uid offered[] = {kFUnknownIid, kIPluginFactoryIid, kIPluginFactory2Iid, kIPluginFactory3Iid};
    for (const Uid& iid : offered) {
        void* obj = nullptr;
        EXPECT_EQ(factory->vtbl->queryInterface(factory, iid.bytes, &obj), kResultOk);
        // One object serves all four interfaces, so each answer is the very same pointer.
        EXPECT_EQ(obj, factory);
    }
    const Uid others[] = {kIPluginBaseIid, kIComponentIid, kIEditControllerIid, kIUnitInfoIid};
    for (const Uid& iid : others) {
        // Starts non-null, so the null below proves that the refused call cleared it.
        void* obj = factory;
        EXPECT_EQ(factory->vtbl->queryInterface(factory, iid.bytes, &obj), kNoInterface);
        EXPECT_EQ(obj, nullptr);
    }
}

// A counting object would answer 2 to the first addRef; this one answers 1 to both calls, however
// often they are repeated.
TEST_F(Vst3Factory, CountsNothing)
{
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(factory->vtbl->addRef(factory), 1u);
        EXPECT_EQ(factory->vtbl->release(factory), 1u);
    }
    EXPECT_EQ(factory->vtbl->setHostContext(factory, nullptr), kNotImplemented);
    EXPECT_EQ(factory->vtbl->countClasses(factory), 2);
}

TEST_F(Vst3Factory, ClassInfo)
{
    for (int32 index = 0; index < 2; ++index) {
        SCOPED_TRACE(index);
        const ExpectedClass& e = expectedClasses[index];
        PClassInfo info;
        ASSERT_EQ(factory->vtbl->getClassInfo(factory, index, &info), kResultOk);
        EXPECT_EQ(std::memcmp(info.cid, e.cid, 16), 0);
        EXPECT_EQ(info.cardinality, 0x7FFFFFFF);
        EXPECT_STREQ(info.category, e.category);
        EXPECT_STREQ(info.name, e.name);
    }
}

TEST_F(Vst3Factory, ClassInfo2)
{
    for (int32 index = 0; index < 2; ++index) {
        SCOPED_TRACE(index);
        const ExpectedClass& e = expectedClasses[index];
        PClassInfo2 info;
        ASSERT_EQ(factory->vtbl->getClassInfo2(factory, index, &info), kResultOk);
        EXPECT_EQ(std::memcmp(info.cid, e.cid, 16), 0);
        EXPECT_EQ(info.cardinality, 0x7FFFFFFF);
        EXPECT_STREQ(info.category, e.category);
        EXPECT_STREQ(info.name, e.name);
        EXPECT_EQ(info.classFlags, e.classFlags);
        EXPECT_STREQ(info.subCategories, e.subCategories);
        // Empty in the class record; the vendor's name is given by getFactoryInfo.
        EXPECT_STREQ(info.vendor, "");
        EXPECT_STREQ(info.version, QM_VERSION);
        EXPECT_STREQ(info.sdkVersion, "VST VST 3.7.12 | Morva");
    }
}

TEST_F(Vst3Factory, ClassInfoUnicode)
{
    for (int32 index = 0; index < 2; ++index) {
        SCOPED_TRACE(index);
        const ExpectedClass& e = expectedClasses[index];
        PClassInfoW info;
        // Without this fill, zeros already in memory could pass for the padding the factory has to
        // write.
        std::memset(&info, 0x5A, sizeof info);
        ASSERT_EQ(factory->vtbl->getClassInfoUnicode(factory, index, &info), kResultOk);
        EXPECT_EQ(std::memcmp(info.cid, e.cid, 16), 0);
        EXPECT_EQ(info.cardinality, 0x7FFFFFFF);
        EXPECT_STREQ(info.category, e.category);
        // The whole 64-unit texts, zeros after the text included.
        EXPECT_EQ(std::memcmp(info.name, e.nameW, sizeof info.name), 0);
        EXPECT_EQ(info.classFlags, e.classFlags);
        EXPECT_STREQ(info.subCategories, e.subCategories);
        EXPECT_EQ(info.vendor[0], 0);
        EXPECT_EQ(std::memcmp(info.version, versionW, sizeof info.version), 0);
        EXPECT_EQ(std::memcmp(info.sdkVersion, sdkVersionW, sizeof info.sdkVersion), 0);
    }
}

TEST_F(Vst3Factory, IndicesOutsideTheTwoClassesLeaveTheRecordUntouched)
{
    // 2 is the first index past the end, and -1 would slip through a signed check of the upper
    // bound alone; the extremes catch arithmetic done on the index before it is checked.
    for (int32 index : {2, -1, INT_MAX, INT_MIN}) {
        SCOPED_TRACE(index);
        PClassInfo info;
        PClassInfo2 info2;
        PClassInfoW infoW;
        // Sized for PClassInfoW, the largest of the three records, so one pattern fills and checks
        // them all.
        unsigned char before[sizeof infoW];
        std::memset(before, 0xA5, sizeof before);
        std::memcpy(&info, before, sizeof info);
        std::memcpy(&info2, before, sizeof info2);
        std::memcpy(&infoW, before, sizeof infoW);
        EXPECT_EQ(factory->vtbl->getClassInfo(factory, index, &info), kInvalidArgument);
        EXPECT_EQ(factory->vtbl->getClassInfo2(factory, index, &info2), kInvalidArgument);
        EXPECT_EQ(factory->vtbl->getClassInfoUnicode(factory, index, &infoW), kInvalidArgument);
        EXPECT_EQ(std::memcmp(&info, before, sizeof info), 0);
        EXPECT_EQ(std::memcmp(&info2, before, sizeof info2), 0);
        EXPECT_EQ(std::memcmp(&infoW, before, sizeof infoW), 0);
    }
}

TEST_F(Vst3Factory, UnknownClassIdCreatesNothing)
{
    // The interface asked for is one that every object has, so the refusal comes from the class
    // id.
    const Uid unknown = makeUid(0x01234567, 0x89ABCDEF, 0x01234567, 0x89ABCDEF);
    void* obj = factory;
    EXPECT_EQ(factory->vtbl->createInstance(factory, unknown.bytes, kFUnknownIid.bytes, &obj), kNoInterface);
    EXPECT_EQ(obj, nullptr);
}

}  // namespace
