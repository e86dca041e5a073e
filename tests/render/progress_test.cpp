// quillmere-render's progress line, on a terminal: drawn once the batch has
// taken half a second, with the time taken and the time left, of the frames a
// stream's header promises too; and cleared before the closing line.
#include <signal.h>

#include <cmath>
#include <regex>

#include "half_fed.h"
#include "tool_test.h"

namespace {

constexpr int rate = 48000;

class Progress : public ToolTest {};

// A stream fed half, then, a second and a half later, the rest: the line
// shows the share done, the time so far and the time left for the rest.
TEST_F(Progress, TheLineShowsTheTimeTakenAndTheTimeLeft)
{
    signal(SIGPIPE, SIG_IGN);
    std::vector<float> samples(20 * rate);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = 0.3f * std::sin(0.01f * static_cast<float>(i));
    writeAudio(at("in.wav"), SF_FORMAT_WAV | SF_FORMAT_FLOAT, rate, 1, samples, false);
    ASSERT_EQ(mkfifo(at("in.fifo").c_str(), 0600), 0);
    HalfFed feed(at("in.fifo"), bytesOf("in.wav"));
    const ToolRun r = run({"in.fifo", "-o", "out.wav"}, {.meanwhile = [&](pid_t) {
                                                            EXPECT_TRUE(feed.first(samples.size() * 2));
                                                            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
                                                            feed.rest();
                                                        },
                                                        .stderrTerminal = true});
    ASSERT_EQ(r.status, 0) << r.err;
    // Half the file was sent, of which the pipe may hold back 64 KiB and the tool
    // a chunk of as much: 46 to 50 % done.
    const std::regex drawn("\\[#{14,15}-{15,16}\\]  (4[6-9]|50)%  0 of 1 files, 0:0([0-9]) elapsed, about 0:0([0-9]) left");
    int lines = 0, longest = 0;
    for (std::sregex_iterator m(r.err.begin(), r.err.end(), drawn), end; m != end; ++m) {
        ++lines;
        const int elapsed = std::stoi((*m)[2]), left = std::stoi((*m)[3]);
        EXPECT_LE(left, elapsed + 1) << m->str() << ": half done, the same time again to go";
        longest = std::max(longest, elapsed);
    }
    EXPECT_GT(lines, 3) << r.err;
    EXPECT_GE(longest, 1) << r.err;
    // Cleared: the terminal's last word is the bar's erasure.
    EXPECT_EQ(r.err.substr(r.err.size() - 4), "\r\033[K") << r.err;
}

}  // namespace
