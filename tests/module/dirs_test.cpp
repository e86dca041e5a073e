// The module's directories: bindir is the directory of the module file, datadir
// the Resources directory beside it, whatever the path looks like; and what a
// failure to get either leaves.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "module/module_state.h"
#include "support/heap_seam.h"

#if !QM_WINDOWS
#include <filesystem>
#include <unistd.h>
#endif

#if QM_DLADDR_SEAM
#include <dlfcn.h>

#include "vst3/module.h"

// What dladdr answers the entry, which asks it for the module file: the test
// sets the answer.
struct DladdrAnswer {
    int result;
    const char* fileName;
};
static DladdrAnswer dladdrAnswer;

extern "C" int __wrap_dladdr(const void*, Dl_info* info)
{
    std::memset(info, 0, sizeof *info);
    info->dli_fname = dladdrAnswer.fileName;
    return dladdrAnswer.result;
}
#endif

namespace {

struct DirsCase {
    const char* path;
    bool found;
    const char* bindir;
    const char* datadir;
};

class Vst3ModuleDirs : public ::testing::Test {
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

TEST_F(Vst3ModuleDirs, WindowsPaths)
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

// Either allocation failing, bindir's or datadir's: no directory, and nothing
// left allocated.
TEST_F(Vst3ModuleDirs, AFailedAllocationLeavesNoDirectory)
{
    if (!heapCounting())
        GTEST_SKIP() << "no heap seam in this build";
    struct Case {
        const char* name;
        bool (*split)(char* path);
        const char* path;
        const char* failing;  // the directory whose allocation fails
    };
    const Case cases[] = {
        {"Windows bindir", windowsDirsFromPath, "C:\\Plugins\\x\\quillmere.vst3", "C:\\Plugins\\x"},
        {"Windows datadir", windowsDirsFromPath, "C:\\Plugins\\x\\quillmere.vst3", "C:\\Plugins\\Resources"},
#if !QM_WINDOWS
        {"POSIX bindir", posixDirsFromPath, "/opt/lib/quillmere.so", "/opt/lib"},
        {"POSIX datadir", posixDirsFromPath, "/opt/lib/quillmere.so", "/opt/Resources"},
#endif
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = c.path;
        const long blocks = heapBlocksInUse();
        heapFailNextAllocationOf(std::strlen(c.failing) + 1);
        EXPECT_FALSE(c.split(path.data()));
        heapFailNothing();
        EXPECT_EQ(bindir, nullptr);
        EXPECT_EQ(datadir, nullptr);
        EXPECT_EQ(heapBlocksInUse(), blocks);
    }
}

#if !QM_WINDOWS

TEST_F(Vst3ModuleDirs, PosixPaths)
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
class Vst3ModuleFiles : public Vst3ModuleDirs {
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
        Vst3ModuleDirs::TearDown();
        std::filesystem::remove_all(root);
    }
    std::filesystem::path root, bundle;
};

TEST_F(Vst3ModuleFiles, ModuleReachedThroughASymlinkGetsTheTargetsDirectories)
{
    ASSERT_TRUE(posixEnterWithFile((root / "link/Contents/x86_64-linux/quillmere.so").c_str()));
    EXPECT_EQ(refs, 1);
    EXPECT_EQ(std::string(bindir), (bundle / "Contents/x86_64-linux").string());
    EXPECT_EQ(std::string(datadir), (bundle / "Contents/Resources").string());
}

TEST_F(Vst3ModuleFiles, MissingFileFailsWithNothingAllocated)
{
    EXPECT_FALSE(posixEnterWithFile((root / "nowhere/quillmere.so").c_str()));
    EXPECT_EQ(refs, 0);
    EXPECT_EQ(bindir, nullptr);
    EXPECT_EQ(datadir, nullptr);
}

TEST_F(Vst3ModuleFiles, LastExitReleasesTheDirectories)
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

// The entry's own allocation fails after the file was found: the entry fails.
TEST_F(Vst3ModuleFiles, AFailedAllocationFailsTheEntryWithNoDirectory)
{
    if (!heapCounting())
        GTEST_SKIP() << "no heap seam in this build";
    heapFailNextAllocation();  // bindir's: realpath allocates inside the C library
    EXPECT_FALSE(posixEnterWithFile((bundle / "Contents/x86_64-linux/quillmere.so").c_str()));
    heapFailNothing();
    EXPECT_EQ(refs, 0);
    EXPECT_EQ(bindir, nullptr);
    EXPECT_EQ(datadir, nullptr);
}

#if QM_DLADDR_SEAM

// The first entry learns the module file from dladdr; when dladdr cannot tell,
// or names a file that is not there, the entry fails and the module stays
// unentered, so that a later entry tries again.
TEST_F(Vst3ModuleFiles, AnEntryThatCannotFindItsFileFails)
{
    const std::string missing = (root / "nowhere/quillmere.so").string();
    const DladdrAnswer answers[] = {{0, nullptr}, {1, nullptr}, {1, missing.c_str()}};
    for (const DladdrAnswer& answer : answers) {
        SCOPED_TRACE(::testing::Message() << "dladdr " << answer.result << ", "
                                          << (answer.fileName ? answer.fileName : "no file name"));
        dladdrAnswer = answer;
        EXPECT_FALSE(ModuleEntry(nullptr));
        EXPECT_EQ(refs, 0);
        EXPECT_EQ(bindir, nullptr);
        EXPECT_EQ(datadir, nullptr);
    }
    const std::string file = (bundle / "Contents/x86_64-linux/quillmere.so").string();
    dladdrAnswer = {1, file.c_str()};
    EXPECT_TRUE(ModuleEntry(nullptr));
    EXPECT_EQ(std::string(bindir), (bundle / "Contents/x86_64-linux").string());
    EXPECT_FALSE(ModuleExit());
}

#endif

TEST(Vst3ModuleAsPrintf, AllocatesExactlyTheFormattedText)
{
    char* text = x_asprintf("%s/Resources", "/a/b");
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "/a/b/Resources");
    free(text);
}

// No text, and nothing allocated, when the C library cannot format (a wide
// character the C locale has no byte for) or the allocation fails.
TEST(Vst3ModuleAsPrintf, GivesNullWhenItCannotFormatOrAllocate)
{
    const long blocks = heapBlocksInUse();
    EXPECT_EQ(x_asprintf("%ls", L"\u20ac"), nullptr);
    EXPECT_EQ(heapBlocksInUse(), blocks);
    if (!heapCounting())
        return;
    heapFailNextAllocation();
    EXPECT_EQ(x_asprintf("%s/Resources", "/a/b"), nullptr);
    heapFailNothing();
    EXPECT_EQ(heapBlocksInUse(), blocks);
}

#endif

}  // namespace
