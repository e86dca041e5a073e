// The module's way in, as a host uses it: load the file, find the exports, enter
// and exit, and reach the factory whether or not the module is entered.
#include <gtest/gtest.h>

#include "support/loaded_module.h"

namespace {

class Vst3ModuleLoad : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(loadModule(builtModulePath(), module)); }
    void TearDown() override { unloadModule(module); }

    int32 classCount() const
    {
        IPluginFactory* factory = module.getPluginFactory();
        return factory->vtbl->countClasses(factory);
    }

    LoadedModule module;
};

TEST_F(Vst3ModuleLoad, ExportsTheEntryPointsOfItsPlatform)
{
    EXPECT_NE(moduleSymbol(module, "GetPluginFactory"), nullptr);
#if QM_WINDOWS
    EXPECT_EQ(moduleSymbol(module, "ModuleEntry"), nullptr);
    EXPECT_EQ(moduleSymbol(module, "TCharToD"), nullptr);
#elif defined(__APPLE__)
    EXPECT_NE(module.entry, nullptr);
    EXPECT_NE(module.exit, nullptr);
    EXPECT_EQ(moduleSymbol(module, "ModuleEntry"), nullptr);
#else
    EXPECT_NE(module.entry, nullptr);
    EXPECT_NE(module.exit, nullptr);
    EXPECT_EQ(moduleSymbol(module, "bundleEntry"), nullptr);
#endif
    // Internals stay hidden.
    EXPECT_EQ(moduleSymbol(module, "factory"), nullptr);
    EXPECT_EQ(moduleSymbol(module, "vstExit"), nullptr);
}

#if !QM_WINDOWS

TEST_F(Vst3ModuleLoad, EntriesAndExitsAreCounted)
{
    ASSERT_NE(module.entry, nullptr);
    EXPECT_TRUE(module.entry(module.handle));
    EXPECT_TRUE(module.entry(module.handle));
    EXPECT_TRUE(module.exit());   // one entry still open: directories kept
    EXPECT_FALSE(module.exit());  // the last exit releases them and says so
    // A later entry starts afresh.
    EXPECT_TRUE(module.entry(module.handle));
    EXPECT_FALSE(module.exit());
}

TEST_F(Vst3ModuleLoad, FactoryWorksBeforeEntryAndAfterTheLastExit)
{
    EXPECT_EQ(classCount(), 2);
    ASSERT_TRUE(module.entry(module.handle));
    EXPECT_EQ(module.getPluginFactory(), module.getPluginFactory());
    EXPECT_EQ(classCount(), 2);
    EXPECT_FALSE(module.exit());
    EXPECT_EQ(classCount(), 2);
}

#else

// On Windows the loader runs the entry at the first load and the exit at the last
// unload; a second load of the same file only counts.
TEST_F(Vst3ModuleLoad, LoadingTwiceSharesOneModule)
{
    LoadedModule again;
    ASSERT_TRUE(loadModule(builtModulePath(), again));
    EXPECT_EQ(again.handle, module.handle);
    unloadModule(again);
    EXPECT_EQ(classCount(), 2);
}

#endif

}  // namespace

#if QM_WINDOWS
#include <windows.h>

#include <string>

namespace {

// A DLL whose path is longer than the 260 characters of the classic path buffer
// still loads: its attach reads the path again into a buffer that holds it.
TEST(Vst3ModuleLongPath, LoadsFromADirectoryDeeperThanMaxPath)
{
    wchar_t base[MAX_PATH];
    ASSERT_NE(GetTempPathW(MAX_PATH, base), 0u);
    std::wstring dir = std::wstring(L"\\\\?\\") + base + L"quillmere-long";
    CreateDirectoryW(dir.c_str(), nullptr);
    for (int i = 0; i < 12; ++i) {
        dir += L"\\a-directory-name-of-thirty-chars";
        CreateDirectoryW(dir.c_str(), nullptr);
    }
    wchar_t module[MAX_PATH];
    std::string relative = builtModulePath();
    ASSERT_NE(GetFullPathNameW(std::wstring(relative.begin(), relative.end()).c_str(), MAX_PATH, module, nullptr), 0u);
    std::wstring copy = dir + L"\\quillmere.vst3";
    ASSERT_GT(copy.size(), 300u);
    ASSERT_TRUE(CopyFileW(module, copy.c_str(), FALSE)) << GetLastError();

    HMODULE loaded = LoadLibraryW(copy.c_str());
    EXPECT_NE(loaded, nullptr) << GetLastError();
    if (loaded != nullptr) {
        char reported[1024];
        EXPECT_GT(GetModuleFileNameA(loaded, reported, sizeof reported), static_cast<DWORD>(MAX_PATH));
        FreeLibrary(loaded);
    }
    DeleteFileW(copy.c_str());
}

}  // namespace
#endif
