// A module as the host library opens it: its entry run once for each open and
// its exit once for each open that entered, never twice and never for an entry
// that said no; the module file found in its bundle; and the classes of its
// factory looked up by category and sub-category.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "host/plugin_module.h"
#include "vst3/component.h"
#include "recording.h"

namespace fs = std::filesystem;

namespace {

// Holds only the recording. Tests open the module themselves, since opening is what they examine,
// and many set the record's answers first.
class HostVst3Module : public ::testing::Test {
protected:
    Recording recording;
};

TEST_F(HostVst3Module, EachOpenEntersAndEachCloseExitsOnce)
{
    if (!LoadedModule::hasEntryFunctions)
        GTEST_SKIP() << "this system runs no entry function a host could pair";
    PluginModule module;
    std::string error;
    ASSERT_TRUE(pluginModuleOpen(module, Recording::bundle(), error)) << error;
    EXPECT_NE(module.factory, nullptr);
    EXPECT_EQ(recording.takeCalls(), "entry\nGetPluginFactory\n") << "entered before the factory is asked for";
    pluginModuleClose(module);
    pluginModuleClose(module);
    EXPECT_EQ(recording.takeCalls(), "exit\n") << "a second close does nothing";
    EXPECT_EQ(module.factory, nullptr);

    // The same object opened again, and then opened once more while open.
    ASSERT_TRUE(pluginModuleOpen(module, Recording::file(), error)) << error;
    ASSERT_TRUE(pluginModuleOpen(module, Recording::bundle(), error)) << error;
    EXPECT_EQ(recording.takeCalls(), "entry\nGetPluginFactory\nexit\nentry\nGetPluginFactory\n")
        << "an open module is closed before it is opened again";
    pluginModuleClose(module);
    // Three opens entered. The exits are the first close, the one made by opening over an open
    // module, and the last close.
    EXPECT_EQ(recording.log().entries, 3);
    EXPECT_EQ(recording.log().exits, 3);
}

TEST_F(HostVst3Module, AModuleOpenedTwiceHearsItsLastExitWhenTheLastCloses)
{
    if (!LoadedModule::hasEntryFunctions)
        GTEST_SKIP() << "this system runs no entry function a host could pair";
    PluginModule first, second;
    std::string error;
    ASSERT_TRUE(pluginModuleOpen(first, Recording::bundle(), error)) << error;
    ASSERT_TRUE(pluginModuleOpen(second, Recording::bundle(), error)) << error;
    // The system keeps one copy of a library loaded twice, yet the entry function is run for each
    // open, so the module has to count its entries and exits.
    EXPECT_EQ(recording.log().entries, 2);
    pluginModuleClose(first);
    EXPECT_EQ(recording.log().exits, 1);

    // The second is still open, and its factory still makes objects.
    TUID cid{};
    ASSERT_TRUE(pluginModuleFindClass(second, "Audio Module Class", "Fx", cid));
    auto* component = pluginModuleCreate<IComponent>(second, cid, kIComponentIid);
    ASSERT_NE(component, nullptr);
    // The 0 shows that pluginModuleCreate handed over exactly one reference. It has to be given
    // back before the module closes, because the object's code lives in the module.
    EXPECT_EQ(component->vtbl->release(component), 0u);
    pluginModuleClose(second);
    EXPECT_EQ(recording.log().exits, 2);
}

TEST_F(HostVst3Module, AnEntryThatRefusesIsNeverExited)
{
    if (!LoadedModule::hasEntryFunctions)
        GTEST_SKIP() << "this system runs no entry function a host could pair";
    recording.log().entryRefuses = 1;
    PluginModule module;
    std::string error;
    EXPECT_FALSE(pluginModuleOpen(module, Recording::bundle(), error));
    EXPECT_EQ(error, "the module's entry function refused to start");
    EXPECT_EQ(module.factory, nullptr);
    EXPECT_EQ(module.file.handle, nullptr) << "unloaded";
    // Closing after a failed open must stay harmless: the record below holds the refused entry
    // alone, with no exit.
    pluginModuleClose(module);
    EXPECT_EQ(recording.takeCalls(), "entry refused\n");
    EXPECT_EQ(recording.log().exits, 0);
}

TEST_F(HostVst3Module, AnEnteredModuleThatGivesNoFactoryIsExitedAndUnloaded)
{
    recording.log().noFactory = 1;
    PluginModule module;
    std::string error;
    EXPECT_FALSE(pluginModuleOpen(module, Recording::bundle(), error));
    EXPECT_EQ(error, "GetPluginFactory gave no factory");
    EXPECT_EQ(module.file.handle, nullptr);
    // Compared with the entries instead of with 1, so the check also holds where no entry function
    // is run and both counts are 0. That is why this test needs no skip.
    EXPECT_EQ(recording.log().exits, recording.log().entries) << "the exit owed for the entry";
}

TEST_F(HostVst3Module, APathWithNoModuleIsToldWhy)
{
    const fs::path dir = fs::temp_directory_path() / ("host-module-test-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    fs::create_directories(dir / "empty.vst3");
    // The temporary stream is closed at the end of the statement, so the text is on disk before
    // the module is opened.
    std::ofstream(dir / "text.vst3") << "not a module\n";
    struct Case {
        fs::path path;
        std::string reason;  // how it starts
    };
    // Each case gets one step further than the one before: no path, a bundle without a module
    // file, a file the system will not load, and a library that loads but lacks the export.
    const Case cases[] = {
        {dir / "missing.vst3", "no such file"},
        {dir / "empty.vst3", "no module for this system in the bundle (" + bundleModuleFile((dir / "empty.vst3").string())},
        {dir / "text.vst3", "cannot load: "},
        {QM_PLAIN_BUNDLE, "not a VST3 module: it exports no GetPluginFactory"},
    };
    for (const Case& c : cases) {
        PluginModule module;
        std::string error;
        EXPECT_FALSE(pluginModuleOpen(module, c.path.string(), error)) << c.path;
        // rfind with position 0 can match only at the start, so this is a prefix test. The rest of
        // the message may vary, such as what follows "cannot load: ".
        EXPECT_EQ(error.rfind(c.reason, 0), 0u) << c.path << ": " << error;
        // This matters most for the last case, where the library did load and has to be unloaded
        // again.
        EXPECT_EQ(module.file.handle, nullptr) << c.path;
    }
    fs::remove_all(dir);
}

// The cid of the factory's class at index.
std::string cidAt(const PluginModule& module, int32 index)
{
    PClassInfo info{};
    EXPECT_EQ(module.factory->vtbl->getClassInfo(module.factory, index, &info), kResultOk);
    // A cid is raw bytes that may include zeros and has no terminator, so the length is given
    // explicitly.
    return std::string(info.cid, sizeof info.cid);
}

// The recording module's classes: 0 an instrument (Instrument|Synth), 1 "Fxx"
// (Fxx|Delay), 2 the controller (no sub-categories), 3 the effect (Analyzer|Fx),
// 4 a second effect (Fx).
TEST_F(HostVst3Module, AClassIsFoundByItsCategoryAndAWholeSubCategory)
{
    struct Case {
        bool factory2;
        const char* category;
        const char* subCategory;
        int32 expected;  // -1: none
    };
    // "Fx" is matched against the whole pieces between the bars: class 1 fails because "Fxx" is
    // another piece, class 3 matches on its second piece, and class 4 would match too but comes
    // later. "Analyzer|Fx" finds nothing, since no single piece contains a bar.
    const Case cases[] = {
        {true, "Audio Module Class", "Fx", 3},  // not Fxx, and not only the first of the list
        {true, "Audio Module Class", "Synth", 0},
        {true, "Audio Module Class", "Delay", 1},
        {true, "Audio Module Class", "", 0},  // any
        {true, "Audio Module Class", "F", -1},
        {true, "Audio Module Class", "Analyzer|Fx", -1},
        {true, "Audio Module Class", "Filter", -1},
        {true, "Component Controller Class", "", 2},
        {true, "Component Controller Class", "Fx", 2},  // it tells no sub-categories
        {true, "Audio Module", "", -1},
        {false, "Audio Module Class", "Fx", 0},  // no sub-categories told: the first of the category
    };
    for (const Case& c : cases) {
        // Set before the open, so that the whole case runs against one kind of factory.
        recording.log().factory2 = c.factory2;
        PluginModule module;
        std::string error;
        ASSERT_TRUE(pluginModuleOpen(module, Recording::bundle(), error)) << error;
        TUID cid{};
        const bool found = pluginModuleFindClass(module, c.category, c.subCategory, cid);
        EXPECT_EQ(found, c.expected >= 0) << c.category << " / " << c.subCategory;
        // A wrong `found` is already reported above; the guard keeps -1 from being passed to cidAt
        // as an index.
        if (found && c.expected >= 0) {
            EXPECT_EQ(std::string(cid, sizeof cid), cidAt(module, c.expected)) << c.category << " / " << c.subCategory;
        }
        pluginModuleClose(module);
    }
}

TEST_F(HostVst3Module, AClassInfoComesFromTheSecondFactoryOrIsMadeFromTheFirst)
{
    for (bool factory2 : {true, false}) {
        recording.log().factory2 = factory2;
        PluginModule module;
        std::string error;
        ASSERT_TRUE(pluginModuleOpen(module, Recording::bundle(), error)) << error;
        const std::string cid = cidAt(module, 3);
        PClassInfo2 info{};
        ASSERT_TRUE(pluginModuleClassInfo(module, cid.data(), info));
        EXPECT_EQ(std::string(info.cid, sizeof info.cid), cid);
        EXPECT_STREQ(info.category, "Audio Module Class");
        EXPECT_STREQ(info.name, "Recorder");
        // PClassInfo has no vendor, version or sub-categories. Without the second factory the
        // vendor is therefore filled with "Recording factory" instead of the class's own, and the
        // other two stay empty.
        EXPECT_STREQ(info.vendor, factory2 ? "Recording vendor" : "Recording factory");
        EXPECT_STREQ(info.version, factory2 ? "2.5.1" : "");
        EXPECT_STREQ(info.subCategories, factory2 ? "Analyzer|Fx" : "");
        const TUID unknown = {};
        EXPECT_FALSE(pluginModuleClassInfo(module, unknown, info));
        pluginModuleClose(module);
    }
}

}  // namespace
