// quillmere-render's outputs, replaced whole or not at all: a render that fails
// part-way (the plug-in, a full disk, a signal) leaves the old output byte for
// byte as it was, and a killed run leaves nothing that the next run there does
// not remove (and removes nothing of a live run's); --no-clobber keeps a file
// that appears while the run reads; and a file its user may not write, or
// with other names, is refused, while one root replaces keeps its owner.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <thread>

#include "half_fed.h"
#include "tool_test.h"

namespace fs = std::filesystem;

namespace {

constexpr int rate = 48000;

class Outputs : public ToolTest {
protected:
    void SetUp() override
    {
        ToolTest::SetUp();
        signal(SIGPIPE, SIG_IGN);
        std::vector<float> samples(20 * rate);  // 3.84 MB of floats
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = 0.3f * std::sin(0.01f * static_cast<float>(i));
        writeAudio(at("in.wav"), SF_FORMAT_WAV | SF_FORMAT_FLOAT, rate, 1, samples, false);
        input = bytesOf("in.wav");
        ASSERT_EQ(mkfifo(at("in.fifo").c_str(), 0600), 0);
    }
    // An old output that a run must leave as it was.
    void oldOutput(const std::string& name, mode_t mode = 0640) const
    {
        std::ofstream(at(name), std::ios::binary) << "the old output, which must stay\n" << std::string(5000, 'x');
        ASSERT_EQ(chmod(at(name).c_str(), mode), 0);
    }
    ::testing::AssertionResult asItWas(const std::string& name, mode_t mode = 0640) const
    {
        struct stat status;
        if (stat(at(name).c_str(), &status) != 0)
            return ::testing::AssertionFailure() << name << " is gone";
        if ((status.st_mode & 07777) != mode)
            return ::testing::AssertionFailure() << name << " has mode " << std::oct << (status.st_mode & 07777);
        if (bytesOf(name) != "the old output, which must stay\n" + std::string(5000, 'x'))
            return ::testing::AssertionFailure() << name << " holds other bytes";
        return ::testing::AssertionSuccess();
    }

    std::string input;  // in.wav's bytes, which in.fifo is fed
};

// ---------------------------------------------------------------------------
// Whole or not at all

// Each way a render can fail part-way, with the old output there before.
TEST_F(Outputs, ARenderThatFailsPartWayLeavesTheOldOutputAsItWas)
{
    struct Case {
        const char* what;
        std::vector<std::string> args;
        int status;
        int signal;  // sent once the tool has read 2 MB of in.fifo; 0 for none
        long sizeLimit;
    };
    const Case cases[] = {
        {"the plug-in fails", {"in.wav", "-o", "out.wav", "--plugin", QM_FAILING_BUNDLE}, 2, 0, -1},
        {"the file size limit", {"in.wav", "-o", "out.wav"}, 2, 0, 1 << 20},
        {"SIGTERM", {"in.fifo", "-o", "out.wav"}, 128 + SIGTERM, SIGTERM, -1},
        {"SIGKILL", {"in.fifo", "-o", "out.wav"}, 128 + SIGKILL, SIGKILL, -1},
        {"SIGKILL, through a link", {"in.fifo", "-o", "link.wav"}, 128 + SIGKILL, SIGKILL, -1},
        {"SIGKILL, into a new file", {"in.fifo", "-o", "new.wav"}, 128 + SIGKILL, SIGKILL, -1},
    };
    oldOutput("out.wav");
    ASSERT_EQ(symlink("out.wav", at("link.wav").c_str()), 0);
    const std::vector<std::string> before = files();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HalfFed feed(at("in.fifo"), input);
        RunLimits limits{.fileSizeLimit = c.sizeLimit};
        // The fifo stays open until the tool is gone: were its end to come
        // first, the tool could finish the file before the signal ends it.
        if (c.signal != 0)
            limits.meanwhile = [&](pid_t tool) {
                EXPECT_TRUE(feed.first(2 << 20));
                kill(tool, c.signal);
            };
        const ToolRun r = run(c.args, limits);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_TRUE(asItWas("out.wav"));
        EXPECT_EQ(files(), before) << "nothing left behind";
    }
}

// A disk that fills up part-way: a small file system of the test's own (a
// tmpfs of 1 MiB, which root may mount here).
TEST_F(Outputs, AFullDiskLeavesTheOldOutputAsItWas)
{
    fs::create_directory(at("small"));
    if (mount("tmpfs", at("small").c_str(), "tmpfs", 0, "size=1m") != 0)
        GTEST_SKIP() << "no tmpfs can be mounted here (" << std::strerror(errno) << "): the full disk is not tried";
    struct Unmount {
        std::string path;
        ~Unmount() { umount2(path.c_str(), MNT_DETACH); }
    } unmount{at("small")};
    oldOutput("small/out.wav");
    const ToolRun r = run({"in.wav", "-o", "small/out.wav"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "quillmere-render: small/out.wav: cannot write: No space left on device\n");
    EXPECT_TRUE(asItWas("small/out.wav"));
    EXPECT_EQ(fs::directory_iterator(at("small"))->path().filename(), "out.wav");
    EXPECT_EQ(std::distance(fs::directory_iterator(at("small")), fs::directory_iterator()), 1);
}

// An input cut short, as a file, a fifo or standard input (both pipes), with
// an old output there before, through a link, or none: told in one line, and
// nothing written. cut.wav is in.wav's first 2 MiB, as much as in.fifo is fed.
TEST_F(Outputs, AnInputCutShortLeavesTheOldOutputAsItWasAndNoNewOne)
{
    std::ofstream(at("cut.wav"), std::ios::binary) << input.substr(0, 2 << 20);
    const std::string there = std::to_string(readAudio(at("cut.wav")).info.frames);
    const struct {
        const char* what;
        std::vector<std::string> args;
        const char* named;  // how the line names the input
        bool fifo = false;
        const char* stdinFrom = "";
    } cases[] = {
        {"a file", {"cut.wav", "-o", "out.wav"}, "cut.wav"},
        {"a file, through a link", {"cut.wav", "-o", "link.wav"}, "cut.wav"},
        {"a file, into a new file", {"cut.wav", "-o", "new.wav"}, "cut.wav"},
        {"a fifo", {"in.fifo", "-o", "out.wav"}, "in.fifo", true},
        {"a fifo, into a new file", {"in.fifo", "-o", "new.wav"}, "in.fifo", true},
        {"standard input", {"-", "-o", "out.wav"}, "standard input", false, "cut.wav"},
    };
    oldOutput("out.wav");
    ASSERT_EQ(symlink("out.wav", at("link.wav").c_str()), 0);
    const std::vector<std::string> before = files();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        oldOutput("out.wav");  // each case on its own, whatever the one before did
        fs::remove(at("new.wav"));
        HalfFed feed(at("in.fifo"), input);
        RunLimits limits{.stdinFrom = c.stdinFrom};
        if (c.fifo)
            limits.meanwhile = [&](pid_t) {
                EXPECT_TRUE(feed.first(2 << 20));
                feed.stop();
            };
        const ToolRun r = run(c.args, limits);
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_EQ(r.err, "quillmere-render: " + std::string(c.named) + ": cut short: the header promises " +
                             std::to_string(20 * rate) + " samples, there were " + there + " samples; " + c.args[2] +
                             " not written (--allow-short writes what was read)\n");
        EXPECT_EQ(r.out, "") << "no closing line for a file not written";
        EXPECT_TRUE(asItWas("out.wav"));
        EXPECT_EQ(files(), before) << "nothing left behind";
    }
}

// With other inputs, theirs are written, those after it too; with
// --allow-short, the output holds what was read (into a file and into a
// stream), and the run does not fail.
TEST_F(Outputs, AnInputCutShortIsWrittenOnlyWithAllowShortAndTheBatchGoesOn)
{
    std::ofstream(at("cut.wav"), std::ios::binary) << input.substr(0, 2 << 20);
    const int64_t there = readAudio(at("cut.wav")).info.frames;
    fs::create_directory(at("outs"));
    oldOutput("outs/cut.wav");
    ToolRun r = run({"cut.wav", "in.wav", "--out-dir", "outs", "-j", "1"});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_TRUE(contains(r.err, "quillmere-render: 1 of 2 files failed\n")) << r.err;
    EXPECT_EQ(readAudio(at("outs/in.wav")).info.frames, 20 * rate);
    EXPECT_TRUE(asItWas("outs/cut.wav"));

    for (const char* output : {"out.wav", "-"}) {
        SCOPED_TRACE(output);
        const bool stream = std::string(output) == "-";
        oldOutput("out.wav");
        r = run({"cut.wav", "-o", output, "--allow-short"}, {.stdoutPipe = stream});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(toolLines(r.err), std::vector<std::string>{"quillmere-render: cut.wav: cut short: the header promises " +
                                                             std::to_string(20 * rate) + " samples, there were " +
                                                             std::to_string(there) + " samples"});
        if (stream)
            std::ofstream(at("sent.wav"), std::ios::binary) << r.out;
        EXPECT_EQ(readAudio(at(stream ? "sent.wav" : "out.wav")).info.frames, there);
    }
    // What a stream was sent cannot be taken back: it has what was read, its
    // closing line says so, and the run fails.
    r = run({"cut.wav", "-o", "-"}, {.stdoutPipe = true});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(toolLines(r.err), std::vector<std::string>{"quillmere-render: cut.wav: cut short: the header promises " +
                                                         std::to_string(20 * rate) + " samples, there were " +
                                                         std::to_string(there) + " samples"});
    EXPECT_TRUE(contains(r.err, "cut.wav -> standard output: " + std::to_string(there) + " samples")) << r.err;
    std::ofstream(at("sent.wav"), std::ios::binary) << r.out;
    EXPECT_EQ(readAudio(at("sent.wav")).info.frames, there);
}

// ---------------------------------------------------------------------------
// What dead runs leave, and what live runs keep

TEST_F(Outputs, AKilledRunLeavesNothingAndTheNextRunRemovesOnlyTheDeadRunsLeftovers)
{
    // Leftovers as a run that had to name its temporary file leaves them, and
    // names that only look like them.
    const struct {
        const char* name;
        bool removed;
        bool live;  // a run holds its lock
    } leftovers[] = {
        {".out.wav.quillmere-render.Ab3dE9", true, false},
        {".other.wav.quillmere-render.x1Y2z3", true, false},  // another output's, in the same place
        {".out.wav.quillmere-render.Live01", false, true},
        {".out.wav.A1b2C3", false, false},                    // as rsync names its own
        {".out.wav.quillmere-render.toolong1", false, false},
        {"out.wav.quillmere-render.Ab3dE9", false, false},    // not hidden
    };
    std::vector<int> held;
    for (const auto& l : leftovers) {
        std::ofstream(at(l.name)) << "a leftover";
        if (l.live) {
            held.push_back(open(at(l.name).c_str(), O_RDONLY | O_CLOEXEC));
            ASSERT_EQ(flock(held.back(), LOCK_EX), 0);
        }
    }
    fs::create_directory(at("own"));
    std::ofstream(at("own/.b.wav.quillmere-render.Other1")) << "another user's";
    const bool root = geteuid() == 0;
    if (root) {
        ASSERT_EQ(chown(at("own/.b.wav.quillmere-render.Other1").c_str(), 4321, 4321), 0);
    }

    ASSERT_EQ(run({"in.wav", "-o", "out.wav", "-q"}).status, 0);
    ASSERT_EQ(run({"in.wav", "-o", "own/b.wav", "-q"}).status, 0);
    for (const auto& l : leftovers) {
        EXPECT_EQ(fs::exists(at(l.name)), !l.removed) << l.name;
    }
    if (root) {
        EXPECT_TRUE(fs::exists(at("own/.b.wav.quillmere-render.Other1"))) << "another user's file";
    }
    for (int fd : held)
        close(fd);

    // A run killed outright leaves no file at all.
    for (const auto& l : leftovers)
        fs::remove(at(l.name));
    const std::vector<std::string> before = files();
    HalfFed feed(at("in.fifo"), input);
    const ToolRun r = run({"in.fifo", "-o", "killed.wav"}, {.meanwhile = [&](pid_t tool) {
                              EXPECT_TRUE(feed.first(2 << 20));
                              kill(tool, SIGKILL);
                          }});
    EXPECT_EQ(r.status, 128 + SIGKILL);
    EXPECT_EQ(files(), before);
}

// A live run's temporary file that has a name (a plot, which matplotlib writes
// by its name) stays while another run cleans up beside it.
TEST_F(Outputs, ALiveRunsNamedTemporaryFileSurvivesAnotherRunBesideIt)
{
    HalfFed feed(at("in.fifo"), input);
    const ToolRun r = run({"response", "--set", "Q=10", "--spectrum", "in.fifo", "-o", "r.csv", "--plot", "r.svg"},
                          {.meanwhile = [&](pid_t) {
                              EXPECT_TRUE(feed.first(2 << 20));
                              std::vector<std::string> named;
                              for (const std::string& name : files()) {
                                  if (name.rfind(".r.svg.quillmere-render.", 0) == 0)
                                      named.push_back(name);
                              }
                              EXPECT_EQ(named.size(), 1u) << "the plot's temporary file, named";
                              EXPECT_EQ(run({"in.wav", "-o", "other.wav", "-q"}).status, 0);
                              EXPECT_EQ(run({"in.wav", "-o", "r.svg.wav", "-q"}).status, 0);
                              for (const std::string& name : named) {
                                  EXPECT_TRUE(fs::exists(at(name))) << name << ", removed under a live run";
                              }
                              feed.rest();
                          }});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(contains(bytesOf("r.svg"), "<svg"));
}

// ---------------------------------------------------------------------------
// --no-clobber

// The output appears while the tool waits for the rest of its input: it is kept.
TEST_F(Outputs, NoClobberKeepsAFileThatAppearsDuringTheRun)
{
    HalfFed feed(at("in.fifo"), input);
    const ToolRun r = run({"in.fifo", "-o", "out.wav", "--no-clobber"}, {.meanwhile = [&](pid_t) {
                              EXPECT_TRUE(feed.first(2 << 20));
                              oldOutput("out.wav");
                              feed.rest();
                          }});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "quillmere-render: out.wav: exists, and --no-clobber keeps it\n");
    EXPECT_TRUE(asItWas("out.wav"));
    EXPECT_EQ(files(), (std::vector<std::string>{"in.fifo", "in.wav", "out.wav"}));
}

// The state file is an output: --no-clobber keeps it too.
TEST_F(Outputs, NoClobberKeepsAStateFile)
{
    oldOutput("s.state");
    ToolRun r = run({"--set", "Q=2", "--save-state", "s.state", "--no-clobber"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "quillmere-render: s.state: exists, and --no-clobber keeps it\n");
    EXPECT_TRUE(asItWas("s.state"));
    r = run({"--set", "Q=2", "--save-state", "new.state", "--no-clobber"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(fs::file_size(at("new.state")), 8u);
}

// ---------------------------------------------------------------------------
// What is refused, and what a replaced file keeps

TEST_F(Outputs, AWriteProtectedOutputOrOneWithOtherNamesIsRefused)
{
    oldOutput("ro.wav", 0444);
    oldOutput("ro.state", 0444);
    ASSERT_EQ(symlink("ro.wav", at("to-ro.wav").c_str()), 0);
    oldOutput("linked.wav", 0644);
    ASSERT_EQ(link(at("linked.wav").c_str(), at("other-name.wav").c_str()), 0);
    oldOutput("linked.state", 0644);
    ASSERT_EQ(link(at("linked.state").c_str(), at("other-name.state").c_str()), 0);
    const std::string protectedLine = ": is write-protected (Permission denied); make it writable, or give another name\n";
    const std::string linkedLine = ": has other names (hard links), which replacing it would part from it and writing "
                                   "into it would change; give another name, or remove it first\n";
    const struct {
        std::vector<std::string> args;
        const char* file;
        mode_t mode;
        std::string line;
        bool enforced;  // needs the permissions enforced (as root: without its capability to pass them)
    } cases[] = {
        {{"in.wav", "-o", "ro.wav"}, "ro.wav", 0444, "ro.wav" + protectedLine, true},
        {{"in.wav", "-o", "to-ro.wav"}, "ro.wav", 0444, "to-ro.wav" + protectedLine, true},
        {{"--set", "Q=2", "--save-state", "ro.state"}, "ro.state", 0444, "ro.state" + protectedLine, true},
        {{"in.wav", "-o", "linked.wav"}, "linked.wav", 0644, "linked.wav" + linkedLine, false},
        {{"in.wav", "-o", "other-name.wav"}, "linked.wav", 0644, "other-name.wav" + linkedLine, false},
        {{"--set", "Q=2", "--save-state", "linked.state"}, "linked.state", 0644, "linked.state" + linkedLine, false},
    };
    const bool permissions = permissionsCanBeEnforced();
    const std::vector<std::string> before = files();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[2]);
        if (c.enforced && !permissions) {
            std::printf("skipped %s: permissions cannot be enforced on a child here\n", c.args[2].c_str());
            continue;
        }
        const ToolRun r = run(c.args, {.withoutDacOverride = c.enforced});
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, "quillmere-render: " + c.line);
        EXPECT_TRUE(asItWas(c.file, c.mode));
        EXPECT_EQ(files(), before);
    }
    struct stat status;
    ASSERT_EQ(stat(at("linked.wav").c_str(), &status), 0);
    EXPECT_EQ(status.st_nlink, 2u);

    // Root may write what is write-protected, and does, as sox and ffmpeg do.
    if (geteuid() == 0) {
        const ToolRun r = run({"in.wav", "-o", "ro.wav"});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(readAudio(at("ro.wav")).info.frames, 20 * rate);
        ASSERT_EQ(stat(at("ro.wav").c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, 0444u);
    }
}

TEST_F(Outputs, AFileRootReplacesKeepsItsOwnerAndGroup)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "not root: another user's file cannot be replaced here";
    const struct {
        std::vector<std::string> args;
        const char* file;
    } cases[] = {
        {{"in.wav", "-o", "users.wav"}, "users.wav"},
        {{"--set", "Q=2", "--save-state", "users.state"}, "users.state"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        oldOutput(c.file, 0640);
        ASSERT_EQ(chown(at(c.file).c_str(), 4321, 8765), 0);
        const ToolRun r = run(c.args);
        ASSERT_EQ(r.status, 0) << r.err;
        struct stat status;
        ASSERT_EQ(stat(at(c.file).c_str(), &status), 0);
        EXPECT_EQ(status.st_uid, 4321u);
        EXPECT_EQ(status.st_gid, 8765u);
        EXPECT_EQ(status.st_mode & 07777, 0640u);
        EXPECT_FALSE(asItWas(c.file)) << "replaced";
    }
}

}  // namespace
