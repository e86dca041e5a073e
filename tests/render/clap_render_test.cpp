// quillmere-render on the CLAP module: every command gives what it gives on the
// VST3 bundle, file for file and bit for bit, whether the module is named with
// --plugin or found with --plugin-format clap; and the CLAP module's own texts
// and refusals reach the user as the VST3 controller's do.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tool_test.h"

namespace fs = std::filesystem;

namespace {

std::vector<unsigned char> bytesOf(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Two outputs of a command alike: audio files in their format and every sample's
// bits (the PEAK chunk of a float file holds the time it was written), any
// other file byte for byte.
::testing::AssertionResult sameFile(const std::string& expected, const std::string& actual)
{
    if (!fs::exists(expected) || !fs::exists(actual))
        return ::testing::AssertionFailure() << expected << " or " << actual << " was not written";
    if (fs::path(expected).extension() != ".wav")
        return bytesOf(expected) == bytesOf(actual) ? ::testing::AssertionSuccess()
                                                    : ::testing::AssertionFailure() << actual << " differs";
    const Audio one = readAudio(expected), other = readAudio(actual);
    if (one.info.format != other.info.format || one.info.samplerate != other.info.samplerate ||
        one.info.channels != other.info.channels || one.samples.size() != other.samples.size())
        return ::testing::AssertionFailure() << actual << " is not in the form of " << expected;
    if (std::memcmp(one.samples.data(), other.samples.data(), sizeof(float) * one.samples.size()) != 0)
        return ::testing::AssertionFailure() << actual << " has other samples";
    return ::testing::AssertionSuccess();
}

// A test directory with a recording to filter.
class RenderClap : public ToolTest {
protected:
    void SetUp() override
    {
        ToolTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_EQ(run({"test-recording", "-o", "in.wav", "--seconds", "1", "--rate", "44100"}).status, 0);
    }
};

// A command, with the files it writes: run once through each way of naming a
// plug-in, each run's files under a name of its own.
struct Command {
    const char* what;
    std::vector<std::string> args;  // OUT stands for each output file's name
    std::vector<std::string> outputs;
};

std::vector<std::string> withOutputs(const Command& c, const std::string& prefix)
{
    std::vector<std::string> args;
    size_t next = 0;
    for (const std::string& arg : c.args)
        args.push_back(arg == "OUT" ? prefix + c.outputs[next++] : arg);
    return args;
}

TEST_F(RenderClap, EveryCommandGivesWhatTheVst3BundleGives)
{
    fs::copy_file(QM_CLAP_MODULE, at("quillmere.clap"));
    const std::vector<std::string> ways[] = {
        {},  // the VST3 bundle in the build tree, found in its place
        {"--plugin", QM_CLAP_MODULE},
        {"--plugin", "quillmere.clap"},  // in the directory the tool runs in
        {"--plugin-format", "clap"},
    };
    const Command commands[] = {
        {"values set", {"in.wav", "-o", "OUT", "--set", "Cutoff=60,Q=8"}, {"a.wav"}},
        {"automation at odd blocks", {"in.wav", "-o", "OUT", "--automate", "Cutoff=0:200,0.7:2000", "--set", "Q=2.5",
                                      "--block", "37"}, {"a.wav"}},
        {"stages", {"in.wav", "-o", "OUT", "--set", "Q=10", "--stage", "Cutoff=50", "--stage", "Cutoff=100.5"},
         {"a.wav"}},
        {"a saved state", {"in.wav", "-o", "OUT", "--set", "Cutoff=1234.5,Q=0.75", "--save-state", "OUT"},
         {"a.wav", "a.state"}},
        {"a loaded state", {"in.wav", "-o", "OUT", "--load-state", "saved.state", "--set", "Q=3"}, {"a.wav"}},
        {"the response", {"response", "--set", "Q=10", "--set", "Q=0.5", "--stage", "Cutoff=440", "-o", "OUT"},
         {"r.csv"}},
    };
    ASSERT_EQ(run({"--set", "Cutoff=321.5,Q=7", "--save-state", "saved.state"}).status, 0);
    for (const Command& c : commands) {
        SCOPED_TRACE(c.what);
        for (size_t way = 0; way < std::size(ways); ++way) {
            const std::string prefix = "way" + std::to_string(way) + "-";
            std::vector<std::string> args = withOutputs(c, prefix);
            args.insert(args.end(), ways[way].begin(), ways[way].end());
            const ToolRun r = run(args);
            ASSERT_EQ(r.status, 0) << r.err;
            for (const std::string& output : c.outputs)
                EXPECT_TRUE(sameFile(at("way0-" + output), at(prefix + output))) << "through way " << way;
        }
    }
}

// The module's texts give the units and ranges the user reads, and the same
// words for the same mistakes.
TEST_F(RenderClap, RefusalsReadAsTheyDoForTheVst3Bundle)
{
    const std::vector<std::string> mistakes[] = {
        {"in.wav", "-o", "x.wav", "--set", "Cutoff=30000"},
        {"in.wav", "-o", "x.wav", "--set", "Q=0.1"},
        {"in.wav", "-o", "x.wav", "--set", "Gain=3"},
        {"in.wav", "-o", "x.wav", "--automate", "Cutoff=0:10"},
        {"in.wav", "-o", "x.wav", "--load-state", "short.state"},
    };
    std::ofstream(at("short.state")) << "1234";
    for (const std::vector<std::string>& args : mistakes) {
        const ToolRun vst3 = run(args);
        std::vector<std::string> clapArgs = args;
        clapArgs.insert(clapArgs.end(), {"--plugin", QM_CLAP_MODULE});
        const ToolRun clap = run(clapArgs);
        EXPECT_EQ(clap.status, 2) << args[4];
        EXPECT_EQ(clap.status, vst3.status) << args[4];
        EXPECT_EQ(clap.err, vst3.err) << args[4];
        EXPECT_FALSE(fs::exists(at("x.wav")));
    }
}

// A .clap the tool cannot use is named with the reason, in one line.
TEST_F(RenderClap, AClapThatCannotBeUsedIsNamedWithTheReason)
{
    std::ofstream(at("junk.clap")) << "not a module\n";
    fs::create_directory(at("folder.clap"));
    fs::copy_file(QM_VST3_MODULE, at("vst3.clap"));
    const struct {
        const char* plugin;
        std::string message;
    } cases[] = {
        {"missing.clap", "missing.clap: no such file"},
        {"folder.clap", "folder.clap: not a file"},
        {"junk.clap", "junk.clap: cannot load: "},
        {"vst3.clap", "vst3.clap: not a CLAP module: it exports no clap_entry"},
    };
    for (const auto& c : cases) {
        const ToolRun r = run({"in.wav", "-o", "x.wav", "--plugin", c.plugin});
        EXPECT_EQ(r.status, 2) << c.plugin;
        EXPECT_EQ(r.err.rfind("quillmere-render: " + c.message, 0), 0u) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_FALSE(fs::exists(at("x.wav")));
    }
}

}  // namespace
