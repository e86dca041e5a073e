// quillmere-render runs that keep nothing: -o /dev/null (as any device or
// fifo by a name without a container's extension) takes a WAV stream, -n
// writes nothing and tells the peak and the samples beyond full scale; and a
// terminal as the input is refused, not waited on.
#include <cmath>
#include <regex>

#include "render_fixture.h"

namespace {

TEST_F(RenderTool, DevNullTakesAWavStream)
{
    monoNoise("in.wav", 4800);
    const std::vector<std::string> before = files();
    const ToolRun r = run({"in.wav", "-o", "/dev/null"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(contains(r.out, "in.wav -> /dev/null: 4800 samples")) << r.out;
    EXPECT_EQ(files(), before);
}

// -n: every input filtered and measured, nothing written. The peak is the
// filtered samples' (the engine's, here), in dBFS; samples beyond full scale
// are those an integer output would clip.
TEST_F(RenderTool, NullRunTellsThePeakAndTheSamplesBeyondFullScale)
{
    const std::vector<float> quiet = monoNoise("quiet.wav", 9600);
    std::vector<float> loud(9600);
    for (size_t i = 0; i < loud.size(); ++i)
        loud[i] = (i / 480) % 2 ? 1.0f : -1.0f;  // a full-scale square wave: the notch makes each edge overshoot
    writeAudio(at("loud.wav"), SF_FORMAT_WAV | SF_FORMAT_FLOAT, rate, 1, loud);
    writeAudio(at("silence.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, rate, 1, std::vector<float>(100));
    const std::vector<std::string> before = files();

    const ToolRun r = run({"quiet.wav", "loud.wav", "silence.wav", "-n", "-j", "1", "--set", "Cutoff=100,Q=0.5"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(files(), before) << "nothing written";
    float peak = 0.0f;
    for (float s : engineOutput(quiet, applied(0, 100.0), applied(1, 0.5)))
        peak = std::max(peak, std::fabs(s));
    int64_t beyond = 0;
    float loudPeak = 0.0f;
    for (float s : engineOutput(loud, applied(0, 100.0), applied(1, 0.5))) {
        beyond += std::fabs(s) > 1.0f;
        loudPeak = std::max(loudPeak, std::fabs(s));
    }
    ASSERT_GT(beyond, 0);
    char expected[1024];
    std::snprintf(expected, sizeof expected, "quiet.wav: 9600 samples, 0.20 s of audio, [0-9]+ times real time; "
                                             "peak %.2f dBFS, no sample beyond full scale; Cutoff=100 Hz, Q=0.5\n",
                  20.0 * std::log10(peak));
    std::snprintf(expected + std::strlen(expected), sizeof expected - std::strlen(expected),
                  "loud.wav: 9600 samples, 0.20 s of audio, [0-9]+ times real time; peak \\+%.2f dBFS, %lld "
                  "samples beyond full scale; Cutoff=100 Hz, Q=0.5\n",
                  20.0 * std::log10(loudPeak), static_cast<long long>(beyond));
    const std::string silence =
        "silence.wav: 100 samples, 2.1 ms of audio; peak -inf dBFS, no sample beyond full scale; Cutoff=100 Hz, Q=0.5\n";
    EXPECT_TRUE(std::regex_match(r.out, std::regex(std::string(expected) + silence))) << r.out;
    EXPECT_EQ(r.err, "");

    // From standard input too; and -n takes no output.
    EXPECT_EQ(run({"-", "-n", "-q"}, {.stdinFrom = "quiet.wav"}).status, 0);
    const ToolRun both = run({"quiet.wav", "-n", "-o", "out.wav"});
    EXPECT_EQ(both.status, 2);
    EXPECT_EQ(toolLines(both.err).size(), 1u) << both.err;
    EXPECT_EQ(files(), before);
}

// A terminal as the input is refused at once, in one line: nothing would come
// of it but what someone types.
TEST_F(RenderTool, ATerminalAsTheInputIsRefused)
{
    for (const std::vector<std::string>& args : {std::vector<std::string>{"-", "-o", "out.wav"},
                                                 {"-", "-n"}}) {
        const ToolRun r = run(args, {.killAfterSeconds = 10, .stdinTerminal = true});
        EXPECT_EQ(r.status, 2) << ::testing::PrintToString(args);
        EXPECT_EQ(r.err, "quillmere-render: standard input: is a terminal; give an audio file, or send one in "
                         "through a pipe\n");
        EXPECT_FALSE(std::filesystem::exists(at("out.wav")));
    }
}

}  // namespace
