// The module's directories: bindir is the directory of the module file, datadir
// the Resources directory beside it, whatever the path looks like.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "module/module_state.h"

#if !QM_WINDOWS
#include <filesystem>
#include <unistd.h>
#endif

namespace {

struct DirsCase {
    const char* path;
    bool found;
    const char* bindir;
    const char* datadir;
};

class ModuleDirs : public ::testing::Test {
protected:
    void TearDown() override
    {
        free(bindir);
        free(datadir);
        bindir = datadir = nullptr;
        refs = 0;
    }
};

template <class Split>
void checkCases(Split split, const DirsCase (&cases)[5])
{
    for (const DirsCase& c : cases) {
        SCOPED_TRACE(c.path);
        std::string path = c.path;
        ASSERT_EQ(split(path.data()), c.found);
        if (c.found) {
            EXPECT_STREQ(bindir, c.bindir);
            EXPECT_STREQ(datadir, c.datadir);
        } else {
            EXPECT_EQ(bindir, nullptr);
            EXPECT_EQ(datadir, nullptr);
        }
        free(bindir);
        free(datadir);
        bindir = datadir = nullptr;
    }
}

TEST_F(ModuleDirs, WindowsPaths)
{
    const DirsCase cases[] = {
        {"C:\\VST3\\quillmere.vst3\\Contents\\x86_64-win\\quillmere.vst3", true,
         "C:\\VST3\\quillmere.vst3\\Contents\\x86_64-win", "C:\\VST3\\quillmere.vst3\\Contents\\Resources"},
        // Outside any bundle: its own directory, and Resources beside it.
        {"C:\\Plugins\\x\\quillmere.vst3", true, "C:\\Plugins\\x", "C:\\Plugins\\Resources"},
        // One separator: the drive root is its own parent.
        {"C:\\quillmere.vst3", true, "C:", "C:\\Resources"},
        // A path cut short by a small buffer may hold no separator at all.
        {"quillmere.vst3", false, nullptr, nullptr},
        {"", false, nullptr, nullptr},
    };
    checkCases(windowsDirsFromPath, cases);
}

#if !QM_WINDOWS

TEST_F(ModuleDirs, PosixPaths)
{
    const DirsCase cases[] = {
        {"/home/u/.vst3/quillmere.vst3/Contents/x86_64-linux/quillmere.so", true,
         "/home/u/.vst3/quillmere.vst3/Contents/x86_64-linux", "/home/u/.vst3/quillmere.vst3/Contents/Resources"},
        {"/Library/Audio/Plug-Ins/VST3/quillmere.vst3/Contents/MacOS/quillmere", true,
         "/Library/Audio/Plug-Ins/VST3/quillmere.vst3/Contents/MacOS",
         "/Library/Audio/Plug-Ins/VST3/quillmere.vst3/Contents/Resources"},
        {"/opt/lib/quillmere.so", true, "/opt/lib", "/opt/Resources"},
        // A module file in the root directory: the root ("") is its own parent.
        {"/quillmere.so", true, "", "/Resources"},
        {"quillmere.so", false, nullptr, nullptr},
    };
    checkCases(posixDirsFromPath, cases);
}

// Builds <root>/real/quillmere.vst3/Contents/x86_64-linux/quillmere.so (an empty
// file) and a symbolic link <root>/link to the bundle.
class ModuleFiles : public ModuleDirs {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/quillmere-dirs-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = std::filesystem::canonical(pattern);
        bundle = root / "real" / "quillmere.vst3";
        std::filesystem::create_directories(bundle / "Contents" / "x86_64-linux");
        std::FILE* file = std::fopen((bundle / "Contents/x86_64-linux/quillmere.so").c_str(), "w");
        ASSERT_NE(file, nullptr);
        std::fclose(file);
        std::filesystem::create_directory_symlink(bundle, root / "link");
    }
    void TearDown() override
    {
        ModuleDirs::TearDown();
        std::filesystem::remove_all(root);
    }
    std::filesystem::path root, bundle;
};

TEST_F(ModuleFiles, ModuleReachedThroughASymlinkGetsTheTargetsDirectories)
{
    ASSERT_TRUE(posixEnterWithFile((root / "link/Contents/x86_64-linux/quillmere.so").c_str()));
    EXPECT_EQ(refs, 1);
    EXPECT_EQ(std::string(bindir), (bundle / "Contents/x86_64-linux").string());
    EXPECT_EQ(std::string(datadir), (bundle / "Contents/Resources").string());
}

TEST_F(ModuleFiles, MissingFileFailsWithNothingAllocated)
{
    EXPECT_FALSE(posixEnterWithFile((root / "nowhere/quillmere.so").c_str()));
    EXPECT_EQ(refs, 0);
    EXPECT_EQ(bindir, nullptr);
    EXPECT_EQ(datadir, nullptr);
}

TEST_F(ModuleFiles, LastExitReleasesTheDirectories)
{
    ASSERT_TRUE(posixEnterWithFile((bundle / "Contents/x86_64-linux/quillmere.so").c_str()));
    refs = 2;  // as after a second entry
    EXPECT_TRUE(vstExit());
    EXPECT_NE(bindir, nullptr);
    EXPECT_FALSE(vstExit());
    EXPECT_EQ(refs, 0);
    EXPECT_EQ(bindir, nullptr);
    EXPECT_EQ(datadir, nullptr);
}

TEST(AsPrintf, AllocatesExactlyTheFormattedText)
{
    char* text = x_asprintf("%s/Resources", "/a/b");
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "/a/b/Resources");
    free(text);
}

#endif

}  // namespace
