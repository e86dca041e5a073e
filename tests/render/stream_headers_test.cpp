// quillmere-render in pipes with sox and ffmpeg: a stream whose writer could
// not know its length is read to its end, whoever wrote it and whatever mark
// it left in its header; a W64 is read from a file or a pipe; and what the
// tool writes to a pipe is read to its length by sox, ffmpeg and libsndfile.
#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tool_test.h"

namespace {

constexpr int rate = 48000;
// More than the first MiB of a stream, which the tool keeps to go back in; no
// whole number of ffmpeg's packets (4096 bytes), and of W64's 8-byte steps
// (ffmpeg counts a W64's padding as samples).
constexpr int64_t frames = 8 * rate + 122;

std::vector<float> tone(size_t count, int channels)
{
    std::vector<float> samples(count * static_cast<size_t>(channels));
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = 0.4f * std::sin(0.003f * static_cast<float>(i / static_cast<size_t>(channels) + 7 * (i % 2)));
    return samples;
}

class Streams : public ToolTest {
protected:
    void SetUp() override
    {
        ToolTest::SetUp();
        writeAudio(at("in.flac"), SF_FORMAT_FLAC | SF_FORMAT_PCM_16, rate, 2, tone(frames, 2));
    }
    // Runs command (sh) in the test's directory, with "tool" naming the tool;
    // returns its status, and what it wrote on stderr in errors.
    int shell(const std::string& command, std::string* errors = nullptr) const
    {
        const std::string line = "cd '" + dir + "' && tool='" + QM_RENDER_TOOL + "' && { " + command + "; } 2>shell.err";
        const int status = std::system(line.c_str());
        if (errors != nullptr)
            *errors = bytesOf("shell.err");
        std::filesystem::remove(at("shell.err"));
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
    }
};

// libsndfile reads bytes as a stream: from a pipe, which it cannot seek back
// in. Returns the frames read, or -1 when it cannot open them or fails.
int64_t framesReadFromAPipe(const std::string& bytes)
{
    int ends[2];
    if (pipe(ends) != 0)
        return -1;
    std::thread writer([&] {
        for (size_t done = 0; done < bytes.size();) {
            const ssize_t n = write(ends[1], bytes.data() + done, bytes.size() - done);
            if (n <= 0)
                break;
            done += static_cast<size_t>(n);
        }
        close(ends[1]);
    });
    SF_INFO info{};
    SNDFILE* file = sf_open_fd(ends[0], SFM_READ, &info, SF_TRUE);
    int64_t read = -1;
    if (file != nullptr) {
        std::vector<float> block(4096 * static_cast<size_t>(info.channels));
        read = 0;
        for (sf_count_t n; (n = sf_readf_float(file, block.data(), 4096)) > 0;)
            read += n;
        if (sf_error(file) != SF_ERR_NO_ERROR)
            read = -1;
        sf_close(file);
    } else {
        close(ends[0]);
    }
    writer.join();
    return read;
}

// Each writer's mark for "to the end": ffmpeg's 0xffffffff (WAV, AU) and 0
// (RF64, AIFF), its W64's, sox's own for WAV and AIFF (fed raw samples, it
// cannot know the length), and a WAV whose sizes were left 0. Each is read to
// its end, with status 0 and not a word, as the file itself is read.
TEST_F(Streams, AStreamOfUnknownLengthIsReadToItsEnd)
{
    ASSERT_EQ(run({"in.flac", "-o", "ref.wav", "-q"}).status, 0);
    const Audio ref = readAudio(at("ref.wav"));
    ASSERT_EQ(shell("sox in.flac plain.wav"), 0);
    {
        std::string bytes = bytesOf("plain.wav");
        ASSERT_EQ(bytes.substr(36, 4), "data");
        bytes.replace(4, 4, std::string(4, '\0'));
        bytes.replace(40, 4, std::string(4, '\0'));
        std::ofstream(at("zero.wav"), std::ios::binary) << bytes;
    }
    const std::string raw = "sox in.flac -t raw - | sox -t raw -r 48000 -e signed -b 16 -c 2 - ";
    const struct {
        const char* writer;
        std::string command;
    } cases[] = {
        {"ffmpeg WAV", "ffmpeg -v error -i in.flac -f wav -"},
        {"ffmpeg RF64", "ffmpeg -v error -i in.flac -f wav -rf64 always -"},
        {"ffmpeg W64", "ffmpeg -v error -i in.flac -f w64 -"},
        {"ffmpeg AIFF", "ffmpeg -v error -i in.flac -f aiff -"},
        {"ffmpeg AU", "ffmpeg -v error -i in.flac -f au -"},
        {"sox WAV", raw + "-t wav - 2>/dev/null"},
        {"sox AIFF", raw + "-t aiff - 2>/dev/null"},
        {"sizes left 0", "cat zero.wav"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.writer);
        std::string errors;
        EXPECT_EQ(shell(c.command + " | \"$tool\" - -o out.wav -q", &errors), 0);
        EXPECT_EQ(errors, "");
        const Audio out = readAudio(at("out.wav"));
        EXPECT_EQ(out.info.frames, frames);
        EXPECT_TRUE(out.samples == ref.samples);
    }
}

// A W64, whoever wrote it, from a file or through a pipe; and an AIFF that
// sox sends into a pipe.
TEST_F(Streams, AW64IsReadFromAFileOrAPipeWhoeverWroteIt)
{
    ASSERT_EQ(run({"in.flac", "-o", "ref.wav", "-q"}).status, 0);
    const Audio ref = readAudio(at("ref.wav"));
    ASSERT_EQ(shell("sox in.flac sox.w64 && ffmpeg -v error -i in.flac ffmpeg.w64"), 0);
    writeAudio(at("libsndfile.w64"), SF_FORMAT_W64 | SF_FORMAT_PCM_16, rate, 2, readAudio(at("in.flac")).samples);
    for (const char* name : {"sox.w64", "ffmpeg.w64", "libsndfile.w64"}) {
        for (const std::string& command : {"\"$tool\" " + std::string(name) + " -o out.wav -q",
                                           "cat " + std::string(name) + " | \"$tool\" - -o out.wav -q"}) {
            SCOPED_TRACE(command);
            std::string errors;
            EXPECT_EQ(shell(command, &errors), 0);
            EXPECT_EQ(errors, "");
            const Audio out = readAudio(at("out.wav"));
            EXPECT_EQ(out.info.frames, frames);
            EXPECT_TRUE(out.samples == ref.samples);
        }
    }
    std::string errors;
    EXPECT_EQ(shell("sox in.flac -t aiff - | \"$tool\" - -o out.wav -q", &errors), 0);
    EXPECT_EQ(errors, "");
    EXPECT_TRUE(readAudio(at("out.wav")).samples == ref.samples);
}

// A header's true length still counts: a stream cut short is told, and its
// output written only with --allow-short.
TEST_F(Streams, AStreamCutShortOfARealLengthIsTold)
{
    const std::string command = "sox in.flac -t wav - | head -c 200000 | \"$tool\" - -o out.wav -q";
    std::string errors;
    EXPECT_EQ(shell(command, &errors), 1);
    EXPECT_FALSE(std::filesystem::exists(at("out.wav")));
    std::string allowed;
    EXPECT_EQ(shell(command + " --allow-short", &allowed), 0);
    const int64_t there = readAudio(at("out.wav")).info.frames;
    EXPECT_LT(there, frames);
    const std::string told = "quillmere-render: standard input: cut short: the header promises " +
                             std::to_string(frames) + " samples, there were " + std::to_string(there) + " samples";
    EXPECT_EQ(allowed, told + "\n");
    EXPECT_EQ(errors, told + "; out.wav not written (--allow-short writes what was read)\n");
}

// What the tool writes to a pipe, read by sox (into a file of its own), by
// ffmpeg (the same) and by libsndfile, each from a pipe: the right length, and
// no warning. With the length known ahead (from a file, or a stream that
// promised one), the header holds it; not known (from ffmpeg's stream), the
// header holds the mark sox writes and takes for "to the end": ffmpeg too
// reads to the end then, and says only that its last packet was a short one,
// as it does of its own streams.
TEST_F(Streams, WhatTheToolWritesToAPipeIsReadToItsLength)
{
    const struct {
        const char* in;
        bool known;
    } sources[] = {
        {"cat in.flac", true},
        {"sox in.flac -t wav -", true},
        {"ffmpeg -v error -i in.flac -f wav -", false},
    };
    const struct {
        const char* type;
        const char* samples;
    } outputs[] = {
        {"wav", "pcm16"},
        {"wav", "pcm24"},  // a frame of 6 bytes: sox's mark is no whole number of them
        {"aiff", "pcm16"},
    };
    for (const auto& source : sources) {
        for (const auto& output : outputs) {
            SCOPED_TRACE(std::string(source.in) + " -> " + output.type + " " + output.samples);
            const std::string tool = std::string(source.in) + " | \"$tool\" - -o - -q --type " + output.type +
                                     " --sample-format " + output.samples;
            std::string errors;
            ASSERT_EQ(shell(tool + " | cat >piped", &errors), 0);
            EXPECT_EQ(errors, "");
            EXPECT_EQ(framesReadFromAPipe(bytesOf("piped")), frames) << "libsndfile";

            EXPECT_EQ(shell("sox -t " + std::string(output.type) + " - sox.wav <piped", &errors), 0);
            EXPECT_EQ(errors, "") << "sox";
            EXPECT_EQ(readAudio(at("sox.wav")).info.frames, frames) << "sox";

            EXPECT_EQ(shell("cat piped | ffmpeg -v warning -f " + std::string(output.type) +
                                " -i - -y -c:a pcm_s24le ffmpeg.wav",
                            &errors),
                      0);
            EXPECT_EQ(readAudio(at("ffmpeg.wav")).info.frames, frames) << "ffmpeg";
            std::istringstream lines(errors);
            for (std::string line; std::getline(lines, line);) {
                const bool layout = contains(line, "Guessed Channel Layout");  // a WAV without a channel mask
                const bool shortPacket = contains(line, "Packet corrupt") || contains(line, "corrupt input packet");
                EXPECT_TRUE(layout || (shortPacket && !source.known && std::string(output.type) == "wav"))
                    << "ffmpeg: " << line;
            }
        }
    }
}

}  // namespace
