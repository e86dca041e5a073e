// quillmere-render's files: what it writes into and what it never replaces, the
// container an output's name or --type chooses, inputs cut short, each file's
// own reason, what a state file held, and the metadata carried over.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fftw3.h>
#include <regex>
#include <thread>

#include "tool_test.h"

namespace fs = std::filesystem;

namespace {

// In Hz. Expected texts and counts below depend on it: 10 * rate is the 480000 samples a header
// promises, and 480 samples are 10.0 ms.
constexpr int rate = 48000;

// A sine in spite of the name: one period takes about 628 samples, and the peak of 0.5 leaves
// integer formats room without clipping. The count is of samples, not frames, so a stereo file
// made from ramp(4000) has 2000 frames.
std::vector<float> ramp(size_t count)
{
    std::vector<float> samples(count);
    for (size_t i = 0; i < count; ++i)
        samples[i] = 0.5f * std::sin(0.01f * static_cast<float>(i));
    return samples;
}

// Reads a fifo from a thread of its own until its writer closes it, or until it
// has limit bytes (then it closes its end, and the writer's next write fails).
// It never blocks: a fifo nobody opens for writing ends with nothing read.
class FifoReader {
public:
    // The lambda copies path, because callers pass a temporary string that may be gone before the
    // new thread gets to open it.
    FifoReader(const std::string& path, size_t limit = SIZE_MAX)
        : reader([this, path, limit] { read(path, limit); })
    {
    }
    // Once the writer is done: everything read.
    std::string finish()
    {
        // Set before the join, or a reader whose fifo was never opened for writing would poll for
        // ever. Data still in the fifo is not lost: done is looked at only when a read brings
        // nothing.
        done = true;
        reader.join();
        // Only the reader thread touches bytes until the join, so the string needs no lock.
        return bytes;
    }

private:
    void read(const std::string& path, size_t limit)
    {
        // O_NONBLOCK lets the open return at once though no writer is there yet. O_CLOEXEC keeps
        // this read end out of programs the test starts, which would otherwise hold the fifo open
        // for reading themselves.
        const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        char chunk[65536];
        bool connected = false;
        // A failed open gives fd -1 and skips the loop. The limit is checked between reads, so the
        // result can exceed it by almost a chunk: with a limit of 64, one read may bring 65536
        // bytes.
        while (fd >= 0 && bytes.size() < limit) {
            const ssize_t n = ::read(fd, chunk, sizeof chunk);
            if (n > 0) {
                bytes.append(chunk, static_cast<size_t>(n));
                // A read of 0 means either that no writer has come yet or that the last one has
                // closed. Having once received data tells the two apart, and only the second ends
                // the loop.
                connected = true;
            } else if ((n == 0 && connected) || done) {
                break;
            } else {
                // Reached when the writer has not opened the fifo yet, or has it open with nothing
                // to read (read gives -1). The pause keeps the polling from taking a whole core.
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
        if (fd >= 0)
            close(fd);
    }

    std::string bytes;
    // Atomic because the test's thread sets it in finish() while the reader thread polls it.
    std::atomic<bool> done{false};
    // Must stay the last member: members are initialised in order of declaration, and the thread
    // uses bytes and done as soon as it starts.
    std::thread reader;
};

class RenderFiles : public ToolTest {
protected:
    // A float mono WAV of count samples.
    void input(const std::string& name, size_t count = 3000) const
    {
        writeAudio(at(name), SF_FORMAT_WAV | SF_FORMAT_FLOAT, rate, 1, ramp(count));
    }
    // The audio in bytes, as libsndfile reads it, to its end (a stream's
    // header may not know where that is: then frames is the count read).
    Audio audioIn(const std::string& bytes) const
    {
        // sf_open takes a path, so the bytes pass through a file. The unnamed stream is destroyed
        // at the end of this statement, which flushes and closes it before the open below.
        std::ofstream(at("read-back"), std::ios::binary) << bytes;
        Audio audio;
        SNDFILE* file = sf_open(at("read-back").c_str(), SFM_READ, &audio.info);
        EXPECT_NE(file, nullptr) << sf_strerror(nullptr);
        // When the open failed the block is empty and the loop and the close are skipped, so the
        // caller gets no samples besides the failure already recorded.
        std::vector<float> block(4096 * static_cast<size_t>(file != nullptr ? audio.info.channels : 0));
        int64_t frames = 0;
        // Reads until nothing more comes instead of trusting info.frames. sf_readf_float counts
        // frames, so n frames of stereo add 2 * n samples.
        for (sf_count_t n; file != nullptr && (n = sf_readf_float(file, block.data(), 4096)) > 0; frames += n)
            audio.samples.insert(audio.samples.end(), block.begin(), block.begin() + n * audio.info.channels);
        if (file != nullptr)
            sf_close(file);
        audio.info.frames = frames;
        // Removed so that it does not turn up in the lists of files() that tests compare
        // afterwards.
        fs::remove(at("read-back"));
        return audio;
    }
};

// Uses lstat, which looks at the link itself: stat would follow a symbolic link and S_IFLNK could
// never match. A path that does not exist is of no kind and gives false.
bool isKind(const std::string& path, mode_t kind)
{
    struct stat status;
    return lstat(path.c_str(), &status) == 0 && (status.st_mode & S_IFMT) == kind;
}

// ---------------------------------------------------------------------------
// What is not a regular file is written into, or refused, and never replaced.

TEST_F(RenderFiles, AFifoIsWrittenIntoAndStaysAFifo)
{
    input("in.wav", 40000);  // longer than the first chunk the tool writes
    ASSERT_EQ(run({"in.wav", "-o", "ref.wav"}).status, 0);
    ASSERT_EQ(mkfifo(at("out.fifo").c_str(), 0644), 0);
    ASSERT_EQ(symlink("out.fifo", at("link.wav").c_str()), 0);
    // Named directly, and through a link (as /dev/stdout is one).
    for (const char* name : {"out.fifo", "link.wav"}) {
        FifoReader reader(at("out.fifo"));
        const ToolRun r = run({"in.wav", "-o", name, "--type", "wav"});
        const std::string bytes = reader.finish();
        EXPECT_EQ(r.status, 0) << name << ": " << r.err;
        EXPECT_TRUE(isKind(at("out.fifo"), S_IFIFO)) << name;
        EXPECT_EQ(audioIn(bytes).samples, readAudio(at("ref.wav")).samples) << name;
        uint32_t riffSize = 0;
        ASSERT_GT(bytes.size(), 8u) << name;
        std::memcpy(&riffSize, bytes.data() + 4, 4);
        EXPECT_EQ(riffSize, bytes.size() - 8) << name << ": the header tells the stream's true length";
    }
    EXPECT_TRUE(isKind(at("link.wav"), S_IFLNK));
    EXPECT_EQ(files(), (std::vector<std::string>{"in.wav", "link.wav", "out.fifo", "ref.wav"}));
}

TEST_F(RenderFiles, ACharacterDeviceIsWrittenIntoAndStaysADevice)
{
    input("in.wav");
    // The null device, made here so that nothing outside the test is at stake.
    if (mknod(at("null.wav").c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
        GTEST_SKIP() << "no device node can be made here: " << std::strerror(errno);
    const ToolRun r = run({"in.wav", "-o", "null.wav"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(isKind(at("null.wav"), S_IFCHR));
}

TEST_F(RenderFiles, ALinkToAFileStaysALinkAndTheFileIsReplaced)
{
    input("in.wav");
    std::ofstream(at("real.wav")) << "old";
    ASSERT_EQ(symlink("real.wav", at("link.wav").c_str()), 0);
    const ToolRun r = run({"in.wav", "-o", "link.wav"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(isKind(at("link.wav"), S_IFLNK));
    EXPECT_EQ(readAudio(at("real.wav")).info.frames, 3000);
}

// Refused before anything is done: the state asked for is not written either.
TEST_F(RenderFiles, ADirectoryOrALinkToNothingIsRefusedBeforeAnyWork)
{
    input("in.wav");
    fs::create_directory(at("out.wav"));
    ASSERT_EQ(symlink("nowhere.wav", at("dangling.wav").c_str()), 0);
    const struct {
        const char* output;
        const char* message;
    } cases[] = {
        {"out.wav", "out.wav: is a directory"},
        {"dangling.wav", "dangling.wav: is a symbolic link to nothing"},
    };
    for (const auto& c : cases) {
        const ToolRun r = run({"in.wav", "-o", c.output, "--save-state", "s.state"});
        EXPECT_EQ(r.status, 2) << c.output;
        EXPECT_EQ(toolLines(r.err).size(), 1u) << r.err;
        EXPECT_EQ(r.err.rfind("quillmere-render: " + std::string(c.message), 0), 0u) << r.err;
        EXPECT_FALSE(fs::exists(at("s.state"))) << c.output;
        EXPECT_TRUE(fs::is_empty(at("out.wav")));
    }
}

// ---------------------------------------------------------------------------
// Containers: the name chooses, and what cannot hold the data is refused first.

// A mono float W64 whose samples are 4.5 GiB of silence in a sparse file: it
// takes no room on disk.
void sparseW64(const std::string& path)
{
    // Writes a header and one real sample; the rest of the length comes from the truncate below.
    writeAudio(path, SF_FORMAT_W64 | SF_FORMAT_FLOAT, rate, 1, {0.0f}, false);
    // 9 << 29 is 4831838208 bytes, or 4.5 GiB. Growing a file by truncate leaves a hole that reads
    // as zero bytes, and four zero bytes are the float 0.0. The shift is done in off_t because the
    // result does not fit in 32 bits.
    ASSERT_EQ(truncate(path.c_str(), (off_t{9} << 29) + 4096), 0);
}

TEST_F(RenderFiles, AWavOutputBeyondFourGibibytesIsRf64AndAnAiffIsRefusedBeforeWriting)
{
    sparseW64(at("big.w64"));
    SF_INFO info{};
    sf_close(sf_open(at("big.w64").c_str(), SFM_READ, &info));
    const int64_t frames = info.frames;
    ASSERT_GT(frames * 4, int64_t{1} << 32);

    // A limit on the file size stops a tool that writes anyway, soon.
    const ToolRun r = run({"big.w64", "-o", "big.aiff"}, {.fileSizeLimit = 1 << 24});
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_EQ(r.err.rfind("quillmere-render: big.aiff: too large for AIFF, which holds at most 4 GiB", 0), 0u) << r.err;
    EXPECT_EQ(files(), std::vector<std::string>{"big.w64"});

    // Into a fifo named .wav, read as far as its header: RF64, with the
    // data's size in its ds64 chunk.
    ASSERT_EQ(mkfifo(at("big.wav").c_str(), 0644), 0);
    FifoReader reader(at("big.wav"), 64);
    const ToolRun streamed = run({"big.w64", "-o", "big.wav"}, {.fileSizeLimit = 1 << 24});
    const std::string header = reader.finish();
    ASSERT_GE(header.size(), 36u) << streamed.err;
    EXPECT_EQ(header.substr(0, 4), "RF64");
    EXPECT_EQ(header.substr(12, 4), "ds64");
    int64_t dataSize = 0;
    std::memcpy(&dataSize, header.data() + 28, 8);
    EXPECT_EQ(dataSize, frames * 4);
}

TEST_F(RenderFiles, AnRf64InputStaysRf64UnderAWavName)
{
    writeAudio(at("in.wav"), SF_FORMAT_RF64 | SF_FORMAT_PCM_24, rate, 2, ramp(4000));
    ASSERT_EQ(readAudio(at("in.wav")).info.format, SF_FORMAT_RF64 | SF_FORMAT_PCM_24);
    ASSERT_EQ(run({"in.wav", "-o", "out.wav"}).status, 0);
    EXPECT_EQ(readAudio(at("out.wav")).info.format, SF_FORMAT_RF64 | SF_FORMAT_PCM_24);
}

TEST_F(RenderFiles, TheOutputsNameOrTypeChoosesTheContainer)
{
    input("in.wav", 4800);
    const struct {
        std::vector<std::string> output;
        int format;
    } cases[] = {
        {{"-o", "x.wav"}, SF_FORMAT_WAVEX | SF_FORMAT_FLOAT},
        {{"-o", "x.caf"}, SF_FORMAT_CAF | SF_FORMAT_FLOAT},
        {{"-o", "x.w64"}, SF_FORMAT_W64 | SF_FORMAT_FLOAT},
        {{"-o", "x.au"}, SF_FORMAT_AU | SF_FORMAT_FLOAT},
        {{"-o", "x.snd"}, SF_FORMAT_AU | SF_FORMAT_FLOAT},
        {{"-o", "x.rf64"}, SF_FORMAT_RF64 | SF_FORMAT_FLOAT},
        {{"-o", "x.aif"}, SF_FORMAT_AIFF | SF_FORMAT_FLOAT},
        {{"-o", "x.AIFC"}, SF_FORMAT_AIFF | SF_FORMAT_FLOAT},
        {{"-o", "x.flac"}, SF_FORMAT_FLAC | SF_FORMAT_PCM_24},
        {{"-o", "x.ogg"}, SF_FORMAT_OGG | SF_FORMAT_VORBIS},
        {{"-o", "x.oga"}, SF_FORMAT_OGG | SF_FORMAT_VORBIS},
        {{"-o", "x.opus"}, SF_FORMAT_OGG | SF_FORMAT_OPUS},
        {{"-o", "x.mp3"}, SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III},
        {{"-o", "x.dat", "--type", "caf"}, SF_FORMAT_CAF | SF_FORMAT_FLOAT},
        {{"-o", "x.wav", "--type", "flac"}, SF_FORMAT_FLAC | SF_FORMAT_PCM_24},
        {{"-o", "noname", "--type", "w64"}, SF_FORMAT_W64 | SF_FORMAT_FLOAT},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args{"in.wav"};
        args.insert(args.end(), c.output.begin(), c.output.end());
        const ToolRun r = run(args);
        ASSERT_EQ(r.status, 0) << c.output[1] << ": " << r.err;
        const Audio out = readAudio(at(c.output[1]));
        EXPECT_EQ(out.info.format, c.format) << c.output[1] << std::hex << ": " << out.info.format;
        EXPECT_EQ(out.info.frames, 4800) << c.output[1];
        fs::remove(at(c.output[1]));
    }
}

TEST_F(RenderFiles, ANameNoContainerHasIsRefusedWithTheList)
{
    input("in.wav");
    for (const std::vector<std::string>& output : std::vector<std::vector<std::string>>{
             {"-o", "x.txt"}, {"-o", "x"}, {"-o", "x.wav", "--type", "txt"}}) {
        std::vector<std::string> args{"in.wav"};
        args.insert(args.end(), output.begin(), output.end());
        const ToolRun r = run(args);
        EXPECT_EQ(r.status, 2) << output[1];
        const std::vector<std::string> lines = toolLines(r.err);
        ASSERT_EQ(lines.size(), 1u) << r.err;
        for (const char* listed : {" wav", " aiff", " flac", " ogg", " caf", " w64", " rf64", " au", " opus"})
            EXPECT_TRUE(contains(lines[0], listed)) << listed << " missing in: " << lines[0];
        EXPECT_EQ(files(), std::vector<std::string>{"in.wav"});
    }
}

// ---------------------------------------------------------------------------
// An input cut short is told; what was there is written with --allow-short
// only, and without it the line says the output was not.

TEST_F(RenderFiles, AnInputCutShortIsToldWithBothCountsAndWrittenOnlyWithAllowShort)
{
    const struct {
        const char* name;
        int format;
        bool promiseKnown;  // Ogg has no count in its header: its end is missing
    } cases[] = {
        {"cut.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, true},
        {"cut-ex.wav", SF_FORMAT_WAVEX | SF_FORMAT_FLOAT, true},
        {"cut.rf64", SF_FORMAT_RF64 | SF_FORMAT_PCM_24, true},
        {"cut.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, true},
        {"cut.au", SF_FORMAT_AU | SF_FORMAT_PCM_16, true},
        {"cut.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, true},
        {"cut.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeAudio(at(c.name), c.format, rate, 1, ramp(10 * rate), false);
        ASSERT_EQ(truncate(at(c.name).c_str(), static_cast<off_t>(fs::file_size(at(c.name)) * 6 / 10)), 0);
        const std::string output = std::string("out-") + c.name;
        fs::remove(at(output));

        const ToolRun refused = run({c.name, "-o", output});
        EXPECT_EQ(refused.status, 1) << refused.err;
        EXPECT_FALSE(fs::exists(at(output)));

        const ToolRun allowed = run({c.name, "-o", output, "--allow-short"});
        EXPECT_EQ(allowed.status, 0) << allowed.err;
        const std::vector<std::string> lines = toolLines(allowed.err);
        ASSERT_EQ(lines.size(), 1u) << allowed.err;
        const std::string& line = lines[0];
        EXPECT_EQ(line.rfind(std::string("quillmere-render: ") + c.name + ": cut short", 0), 0u) << line;
        if (c.promiseKnown) {
            EXPECT_TRUE(contains(line, "the header promises 480000 samples")) << line;
        }
        ASSERT_TRUE(fs::exists(at(output)));
        const int64_t written = readAudio(at(output)).info.frames;
        EXPECT_GT(written, 0);
        EXPECT_LT(written, 10 * rate);
        EXPECT_TRUE(contains(line, ", there were " + std::to_string(written) + " samples")) << line;
        EXPECT_EQ(toolLines(refused.err),
                  std::vector<std::string>{line + "; " + output + " not written (--allow-short writes what was read)"});
    }
}

// ---------------------------------------------------------------------------
// Each file's own reason, with many at once.

TEST_F(RenderFiles, EachFailedFileIsToldItsOwnReason)
{
    input("good.wav", 100);
    const std::string good = bytesOf("good.wav");
    // libsndfile's reasons for four kinds of broken header.
    const struct {
        const char* name;
        std::string bytes;
        const char* reason;
    } broken[] = {
        {"text.wav", "not audio at all, just text\n", "Format not recognised"},
        {"aiff.aiff", std::string("FORM\0\0\0\x2e" "AIFFCOMM\0\0\0\x12", 20) + std::string(18, '\0'), "hannel count"},
        {"caf.caf", std::string("caff\0\x01\0\0desc", 12) + std::string(18, '\0'), "malformed"},
        {"flac.flac", std::string("fLaC\0\0\0\x22", 8) + std::string(22, '\x7f'), "unimplemented format"},
    };
    std::vector<std::string> args;
    for (int copy = 0; copy < 4; ++copy) {
        for (const auto& b : broken) {
            const std::string name = std::to_string(copy) + b.name;
            std::ofstream(at(name), std::ios::binary) << b.bytes;
            std::ofstream(at(std::to_string(copy) + "-" + b.name + ".wav"), std::ios::binary) << good;
            args.insert(args.end(), {name, std::to_string(copy) + "-" + b.name + ".wav"});
        }
    }
    fs::create_directory(at("out"));
    args.insert(args.end(), {"--out-dir", "out", "-j", "16"});
    for (int attempt = 0; attempt < 5; ++attempt) {
        const ToolRun r = run(args);
        EXPECT_EQ(r.status, 1);
        for (int copy = 0; copy < 4; ++copy) {
            for (const auto& b : broken) {
                const std::string prefix = "quillmere-render: " + std::to_string(copy) + b.name + ": ";
                const size_t line = r.err.find(prefix);
                ASSERT_NE(line, std::string::npos) << r.err;
                EXPECT_TRUE(contains(r.err.substr(line, r.err.find('\n', line) - line), b.reason))
                    << r.err.substr(line, r.err.find('\n', line) - line);
            }
        }
    }
}

// ---------------------------------------------------------------------------
// A state: what the plug-in took from it, and why it refused one.

TEST_F(RenderFiles, AStateThePluginDoesNotKeepAsStoredIsToldWithWhatItHolds)
{
    input("in.wav");
    std::ofstream(at("text.state")) << "abcdefgh";  // Cutoff 1.7e22 and Q 4.4e24, were they floats
    std::ofstream(at("short.state")) << "1234";
    ToolRun r = run({"in.wav", "-o", "out.wav", "--load-state", "text.state"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(toolLines(r.err), std::vector<std::string>{
                                    "quillmere-render: text.state: the plug-in did not take the values as stored; "
                                    "it holds Cutoff=20000 Hz, Q=10"})
        << r.err;

    r = run({"in.wav", "-o", "out.wav", "--load-state", "short.state"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(toolLines(r.err), std::vector<std::string>{"quillmere-render: short.state: the plug-in refused the state (4 bytes)"})
        << r.err;

    // A state the tool saved is taken as it is, without a word.
    ASSERT_EQ(run({"--set", "Cutoff=60,Q=8", "--save-state", "good.state"}).status, 0);
    r = run({"in.wav", "-o", "out.wav", "--load-state", "good.state"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
}

// ---------------------------------------------------------------------------
// Metadata

struct Metadata {
    // Left empty when the file has no map, so its size tells whether there was one.
    std::vector<int> channelMap;
    // True only when the chunk is there and holds the value writeTaggedTake put in it, so a chunk
    // carried over empty or garbled counts as lost.
    bool broadcast = false, cart = false, instrument = false;
    uint32_t cues = 0;
    std::string title, artist;
};

Metadata metadataOf(const std::string& path)
{
    Metadata m;
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    // A file that does not open gives the empty defaults, which then fail the comparisons in the
    // test.
    if (file == nullptr)
        return m;
    // The command needs room for exactly one int per channel and fails for another size, so the
    // vector is sized first and cleared again if there is no map.
    m.channelMap.resize(static_cast<size_t>(info.channels));
    if (sf_command(file, SFC_GET_CHANNEL_MAP_INFO, m.channelMap.data(), static_cast<int>(m.channelMap.size() * sizeof(int))) != SF_TRUE)
        m.channelMap.clear();
    SF_BROADCAST_INFO bext{};
    m.broadcast = sf_command(file, SFC_GET_BROADCAST_INFO, &bext, sizeof bext) == SF_TRUE &&
                  std::string(bext.description) == "a take";
    SF_CART_INFO cart{};
    // Compares the first five characters only, as many as were copied in; the field has a fixed
    // width and need not end in a zero.
    m.cart = sf_command(file, SFC_GET_CART_INFO, &cart, sizeof cart) == SF_TRUE && std::string(cart.title, 5) == "Carts";
    SF_INSTRUMENT instrument{};
    m.instrument = sf_command(file, SFC_GET_INSTRUMENT, &instrument, sizeof instrument) == SF_TRUE &&
                   instrument.basenote == 57;
    // The result is not looked at: where there are no cue points, cues stays 0.
    sf_command(file, SFC_GET_CUE_COUNT, &m.cues, sizeof m.cues);
    // The pointer is null for a missing text and belongs to the open file, so the text is copied
    // before sf_close.
    if (const char* title = sf_get_string(file, SF_STR_TITLE))
        m.title = title;
    if (const char* artist = sf_get_string(file, SF_STR_ARTIST))
        m.artist = artist;
    sf_close(file);
    return m;
}

// A file with broadcast info, two cue points, an instrument and texts, and a
// channel map or a cart chunk. (libsndfile's writer of the extensible WAV
// keeps no cart chunk, and its RF64 writer no instrument.)
void writeTaggedTake(const std::string& path, int format, int channels, bool cartChunk)
{
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    // ASSERT leaves only this function, not the test that called it; the test finds out through
    // its own checks of the file.
    ASSERT_NE(file, nullptr);
    const int map[6] = {SF_CHANNEL_MAP_LEFT, SF_CHANNEL_MAP_RIGHT, SF_CHANNEL_MAP_CENTER, SF_CHANNEL_MAP_LFE,
                        SF_CHANNEL_MAP_REAR_LEFT, SF_CHANNEL_MAP_REAR_RIGHT};
    // Only the six-channel take gets a map, so the stereo one shows that none is expected where
    // none was set.
    if (channels == 6) {
        EXPECT_EQ(sf_command(file, SFC_SET_CHANNEL_MAP_INFO, const_cast<int*>(map), sizeof map), SF_TRUE);
    }
    SF_BROADCAST_INFO bext{};
    std::strcpy(bext.description, "a take");
    std::strcpy(bext.originator, "quillmere tests");
    // The chunks are set before any audio is written, since libsndfile refuses to add broadcast or
    // cart info once there is sample data.
    EXPECT_EQ(sf_command(file, SFC_SET_BROADCAST_INFO, &bext, sizeof bext), SF_TRUE);
    if (cartChunk) {
        SF_CART_INFO cart{};
        // The version field is exactly four characters wide, with no room for the closing zero
        // strcpy would write.
        std::memcpy(cart.version, "0101", 4);
        std::memcpy(cart.title, "Carts", 5);
        EXPECT_EQ(sf_command(file, SFC_SET_CART_INFO, &cart, sizeof cart), SF_TRUE);
    }
    SF_CUES cues{};
    cues.cue_count = 2;
    for (uint32_t i = 0; i < 2; ++i) {
        SF_CUE_POINT& point = cues.cue_points[i];
        point.indx = static_cast<int32_t>(i + 1);
        // The points fall at frames 100 and 900, both inside the 1000 frames written below.
        point.position = point.sample_offset = 100 + 800 * i;
        std::memcpy(&point.fcc_chunk, "data", 4);
    }
    EXPECT_EQ(sf_command(file, SFC_SET_CUE, &cues, sizeof cues), SF_TRUE);
    SF_INSTRUMENT instrument{};
    // The value metadataOf looks for; the two upper limits of 127 open the full MIDI range of keys
    // and velocities.
    instrument.basenote = 57;
    instrument.velocity_hi = 127;
    instrument.key_hi = 127;
    EXPECT_EQ(sf_command(file, SFC_SET_INSTRUMENT, &instrument, sizeof instrument), SF_TRUE);
    sf_set_string(file, SF_STR_TITLE, "Take one");
    sf_set_string(file, SF_STR_ARTIST, "The tests");
    // The vector holds samples and the write below counts frames: 6000 floats make the 1000 frames
    // of the surround take.
    std::vector<float> samples(static_cast<size_t>(channels) * 1000, 0.1f);
    sf_writef_float(file, samples.data(), 1000);
    sf_close(file);
}

TEST_F(RenderFiles, MetadataIsCarriedOverAndWhatCannotBeKeptIsNamed)
{
    const struct {
        const char* name;
        int format, channels;
        bool cart;
    } takes[] = {
        {"surround.wav", SF_FORMAT_WAVEX | SF_FORMAT_PCM_24, 6, false},
        {"stereo.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, true},
    };
    for (const auto& take : takes) {
        writeTaggedTake(at(take.name), take.format, take.channels, take.cart);
        const Metadata in = metadataOf(at(take.name));
        ASSERT_EQ(in.channelMap.size(), take.channels == 6 ? 6u : 0u) << take.name;
        ASSERT_TRUE(in.broadcast && in.instrument && in.cart == take.cart) << take.name;
        ASSERT_EQ(in.cues, 2u);

        ToolRun r = run({take.name, "-o", "out.wav"});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_FALSE(contains(r.out, "not kept")) << r.out;
        EXPECT_EQ(readAudio(at("out.wav")).info.format, take.format) << take.name;
        const Metadata out = metadataOf(at("out.wav"));
        EXPECT_EQ(out.channelMap, in.channelMap) << take.name;
        EXPECT_TRUE(out.broadcast) << take.name;
        EXPECT_EQ(out.cart, take.cart) << take.name;
        EXPECT_TRUE(out.instrument) << take.name;
        EXPECT_EQ(out.cues, 2u) << take.name;
        EXPECT_EQ(out.title, "Take one") << take.name;
        EXPECT_EQ(out.artist, "The tests") << take.name;
    }

    // FLAC keeps the texts and none of the chunks, and the closing line says so.
    const ToolRun r = run({"surround.wav", "-o", "out.flac"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(contains(r.out, "; not kept in FLAC: the channel map, the broadcast info, the instrument, "
                                "the cue points\n"))
        << r.out;
    EXPECT_EQ(metadataOf(at("out.flac")).title, "Take one");
}

}  // namespace

namespace {

// ---------------------------------------------------------------------------
// In a pipe: standard input and standard output.

TEST_F(RenderFiles, StandardInputAndOutputMakeThePipe)
{
    input("in.wav", 40000);
    writeAudio(at("in.flac"), SF_FORMAT_FLAC | SF_FORMAT_PCM_16, rate, 2, ramp(2 * 30000));
    const struct {
        const char* input;
        std::vector<std::string> options;
    } cases[] = {
        {"in.wav", {}},
        {"in.flac", {"--type", "flac"}},
        {"in.flac", {"--type", "w64", "--sample-format", "pcm16"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args{"-", "-o", "-", "--set", "Cutoff=50,Q=10"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const ToolRun piped = run(args, {.stdinFrom = c.input, .stdoutPipe = true});
        ASSERT_EQ(piped.status, 0) << c.input << ": " << piped.err;
        EXPECT_TRUE(contains(piped.err, "standard input -> standard output: ")) << piped.err;

        std::vector<std::string> named{c.input, "-o", "named", "--type", c.options.empty() ? "wav" : c.options[1],
                                       "--set", "Cutoff=50,Q=10"};
        named.insert(named.end(), c.options.begin() + std::min<size_t>(2, c.options.size()), c.options.end());
        ASSERT_EQ(run(named).status, 0) << c.input;
        const Audio fromPipe = audioIn(piped.out), fromFile = readAudio(at("named"));
        EXPECT_EQ(fromPipe.info.format, fromFile.info.format) << c.input;
        EXPECT_EQ(fromPipe.info.frames, fromFile.info.frames) << c.input;
        EXPECT_EQ(fromPipe.samples, fromFile.samples) << c.input;
    }
}

// A pipe by name (/dev/fd/3, as a shell's <(...) hands one over) is read once,
// by its job, as standard input is: the frames counted for the progress bar
// are those of the inputs that can be opened twice.
TEST_F(RenderFiles, APipeByNameIsReadOnceByItsJob)
{
    input("in.wav", 40000);  // more than a pipe holds
    ASSERT_EQ(run({"in.wav", "-o", "named.wav", "--set", "Cutoff=50,Q=10"}).status, 0);
    const struct {
        const char* what;
        std::vector<std::string> args;
        const char* output;
    } cases[] = {
        {"alone", {"/dev/fd/3", "-o", "piped.wav"}, "piped.wav"},
        {"in a batch", {"in.wav", "/dev/fd/3", "--out-dir", "out", "--type", "wav"}, "out/3.wav"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--set", "Cutoff=50,Q=10"});
        const ToolRun r = run(args, {.fd3From = "in.wav"});
        ASSERT_EQ(r.status, 0) << c.what << ": " << r.err;
        EXPECT_TRUE(contains(r.out, "/dev/fd/3 -> ")) << c.what << ": " << r.out;
        EXPECT_EQ(readAudio(at(c.output)).samples, readAudio(at("named.wav")).samples) << c.what;
    }
}

// The pipe of the README, with sox on either side.
TEST_F(RenderFiles, SoxReadsWhatTheToolWritesInAPipe)
{
    writeAudio(at("in.flac"), SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 44100, 2, ramp(2 * 100000));
    const std::string pipe = "cd '" + dir + "' && sox in.flac -t wav - | '" + QM_RENDER_TOOL +
                             "' - -o - --set Cutoff=50,Q=10 2>tool.err | sox -t wav - out.flac";
    ASSERT_EQ(std::system(pipe.c_str()), 0) << bytesOf("tool.err");
    const Audio out = readAudio(at("out.flac"));
    EXPECT_EQ(out.info.frames, 100000);
    EXPECT_EQ(out.info.channels, 2);
    EXPECT_EQ(out.info.samplerate, 44100);
}

// ---------------------------------------------------------------------------
// Dither

// The power at the harmonics of a tone of f Hz (2 to 11 times f) against the
// tone's, in dB, over whole seconds of a mono file (f a whole number of Hz, so
// that each lies on a bin).
double harmonicsDb(const std::vector<float>& samples, int sampleRate, int f)
{
    // Bins are sampleRate / n Hz apart. For 10 s at 48000 that is 0.1 Hz, which puts 1000 Hz
    // exactly on bin 10000 with no leakage into its neighbours. A file shorter than a second would
    // leave n at 0.
    const size_t n = samples.size() - samples.size() % static_cast<size_t>(sampleRate);
    std::vector<double> in(samples.begin(), samples.begin() + static_cast<long>(n));
    std::vector<fftw_complex> out(n / 2 + 1);
    // FFTW_ESTIMATE plans without touching the arrays, so the input may be filled beforehand; the
    // measuring plans overwrite it.
    fftw_plan plan = fftw_plan_dft_r2c_1d(static_cast<int>(n), in.data(), out.data(), FFTW_ESTIMATE);
    fftw_execute(plan);
    fftw_destroy_plan(plan);
    auto power = [&](size_t k) { return out[k][0] * out[k][0] + out[k][1] * out[k][1]; };
    // The highest harmonic is bin * 11, which must not pass n / 2: f may be at most a
    // twenty-second of the sample rate. For 1000 Hz at 48000 the last one is at 11000 Hz, under
    // the limit of 24000.
    const size_t bin = static_cast<size_t>(f) * n / static_cast<size_t>(sampleRate);
    double harmonics = 0.0;
    for (size_t h = 2; h < 12; ++h)
        harmonics += power(bin * h);
    // A ratio of powers, hence the factor of 10. FFTW does not scale its result, but the scale is
    // the same above and below and cancels.
    return 10.0 * std::log10(harmonics / power(bin));
}

// A tone at -80 dBFS is a few steps of a 16-bit output: rounded alone, its
// error follows it, as harmonics. With the dither they are no stronger than
// those of sox's own (its default TPDF dither, run repeatably, -R), and far
// below the undithered ones.
TEST_F(RenderFiles, DitherTakesTheDistortionOfAQuietToneBelowSoxs)
{
    std::vector<float> tone(10 * rate);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = static_cast<float>(1e-4 * std::sin(2.0 * M_PI * 1000.0 * static_cast<double>(i) / rate));
    writeAudio(at("tone.wav"), SF_FORMAT_WAV | SF_FORMAT_FLOAT, rate, 1, tone, false);
    const std::vector<std::string> far{"--set", "Cutoff=20000,Q=10", "--sample-format", "pcm16"};
    std::vector<std::string> dithered{"tone.wav", "-o", "dithered.wav"}, plain{"tone.wav", "-o", "plain.wav", "--no-dither"};
    dithered.insert(dithered.end(), far.begin(), far.end());
    plain.insert(plain.end(), far.begin(), far.end());
    ASSERT_EQ(run(dithered).status, 0);
    ASSERT_EQ(run(plain).status, 0);
    const std::string sox = "cd '" + dir + "' && sox -R tone.wav -b 16 sox.wav";
    ASSERT_EQ(std::system(sox.c_str()), 0);

    const double ours = harmonicsDb(readAudio(at("dithered.wav")).samples, rate, 1000);
    const double undithered = harmonicsDb(readAudio(at("plain.wav")).samples, rate, 1000);
    const double soxs = harmonicsDb(readAudio(at("sox.wav")).samples, rate, 1000);
    std::printf("harmonics of a -80 dBFS tone at 16 bits: %.1f dB dithered, %.1f dB without, sox %.1f dB\n", ours, undithered, soxs);
    EXPECT_LE(ours, soxs) << "ours " << ours << " dB, sox's " << soxs << " dB";
    EXPECT_LT(ours, undithered - 20.0) << "ours " << ours << " dB, without dither " << undithered << " dB";
    // The same noise each time: the output is the same bits.
    ASSERT_EQ(run({"tone.wav", "-o", "again.wav", "--set", "Cutoff=20000,Q=10", "--sample-format", "pcm16"}).status, 0);
    EXPECT_EQ(bytesOf("again.wav"), bytesOf("dithered.wav"));
}

// ---------------------------------------------------------------------------
// Names, existing outputs and conversions

TEST_F(RenderFiles, OutputsAreNamedBySuffixAndOutDirAndExistingOnesKeptOnRequest)
{
    input("take1.wav");
    input("take2.wav");
    std::ofstream(at("take2-clean.wav")) << "keep me";
    std::ofstream(at("plain")) << "a file";

    ToolRun r = run({"take1.wav", "take2.wav", "--suffix", "-clean", "--no-clobber"});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(readAudio(at("take1-clean.wav")).info.frames, 3000);
    EXPECT_EQ(bytesOf("take2-clean.wav"), "keep me");
    EXPECT_EQ(toolLines(r.err), (std::vector<std::string>{"quillmere-render: take2-clean.wav: exists, and --no-clobber keeps it",
                                                          "quillmere-render: 1 of 2 files failed"}));

    r = run({"take1.wav", "take2.wav", "--out-dir", "new/deeper", "--suffix", ".x"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readAudio(at("new/deeper/take1.x.wav")).info.frames, 3000);
    EXPECT_TRUE(fs::exists(at("new/deeper/take2.x.wav")));

    // With --type, the name's extension is the container's, unless it names it already.
    writeAudio(at("take3.aif"), SF_FORMAT_AIFF | SF_FORMAT_PCM_16, rate, 1, ramp(3000));
    writeAudio(at("take4"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, rate, 1, ramp(3000));
    const struct {
        std::vector<std::string> args;
        const char* output;
        int major;
    } typed[] = {
        {{"take1.wav", "--type", "flac", "--out-dir", "flac"}, "flac/take1.flac", SF_FORMAT_FLAC},
        {{"take1.wav", "--type", "FLAC", "--suffix", "-x"}, "take1-x.flac", SF_FORMAT_FLAC},
        {{"take1.wav", "--type", "opus", "--suffix", "-x"}, "take1-x.opus", SF_FORMAT_OGG},
        {{"take3.aif", "--type", "aiff", "--suffix", "-x"}, "take3-x.aif", SF_FORMAT_AIFF},
        {{"take1.wav", "--type", "wav", "--out-dir", "wav"}, "wav/take1.wav", SF_FORMAT_WAVEX},
        {{"take4", "--type", "caf", "--suffix", "-x"}, "take4-x.caf", SF_FORMAT_CAF},
    };
    for (const auto& t : typed) {
        r = run(t.args);
        EXPECT_EQ(r.status, 0) << t.output << ": " << r.err;
        ASSERT_TRUE(fs::exists(at(t.output))) << t.output << ": " << r.out;
        EXPECT_EQ(readAudio(at(t.output)).info.format & SF_FORMAT_TYPEMASK, t.major) << t.output;
    }
    EXPECT_FALSE(fs::exists(at("flac/take1.wav")));

    r = run({"take1.wav", "--out-dir", "plain"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(toolLines(r.err), std::vector<std::string>{"quillmere-render: plain: is a file, not a directory; give --out-dir a directory"});

    r = run({"take1.wav"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(toolLines(r.err), std::vector<std::string>{"quillmere-render: give -o OUT, --out-dir DIR or --suffix TEXT for the filtered files (or -n for none)"});
    r = run({"-", "--suffix", "-clean"}, {.stdinFrom = "take1.wav"});
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(contains(r.err, "quillmere-render: standard input: has no name to name its output by")) << r.err;
}

TEST_F(RenderFiles, SamplesTheContainerCannotHoldBecomeTheNearestItHoldsAndTheToolSaysSo)
{
    input("float.wav");
    writeAudio(at("lossy.ogg"), SF_FORMAT_OGG | SF_FORMAT_VORBIS, rate, 1, ramp(3000));
    writeAudio(at("lossy.mp3"), SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, rate, 1, ramp(3000));
    const struct {
        std::vector<std::string> args;
        int format;
        std::string note;  // the line on stderr; empty for none
    } cases[] = {
        {{"float.wav", "-o", "out.flac"}, SF_FORMAT_FLAC | SF_FORMAT_PCM_24,
         "float.wav -> out.flac: 32 bit float samples written as Signed 24 bit PCM, the nearest FLAC holds"},
        {{"lossy.ogg", "-o", "out.wav"}, SF_FORMAT_WAVEX | SF_FORMAT_FLOAT,
         "lossy.ogg -> out.wav: Vorbis samples written as 32 bit float, the nearest WAV holds"},
        // MP3's coding goes into no other container, whatever libsndfile's
        // check of the pair says.
        {{"lossy.mp3", "-o", "out.wav"}, SF_FORMAT_WAVEX | SF_FORMAT_FLOAT,
         "lossy.mp3 -> out.wav: MPEG Layer III samples written as 32 bit float, the nearest WAV holds"},
        {{"lossy.mp3", "-o", "out.aiff"}, SF_FORMAT_AIFF | SF_FORMAT_FLOAT,
         "lossy.mp3 -> out.aiff: MPEG Layer III samples written as 32 bit float, the nearest AIFF holds"},
        {{"lossy.mp3", "-o", "out.flac"}, SF_FORMAT_FLAC | SF_FORMAT_PCM_24,
         "lossy.mp3 -> out.flac: MPEG Layer III samples written as Signed 24 bit PCM, the nearest FLAC holds"},
        {{"lossy.mp3", "-o", "out.mp3"}, SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, ""},
        {{"float.wav", "-o", "out.wav", "--sample-format", "u8"}, SF_FORMAT_WAV | SF_FORMAT_PCM_U8, ""},
        {{"float.wav", "-o", "out.wav", "--sample-format", "ulaw"}, SF_FORMAT_WAV | SF_FORMAT_ULAW, ""},
        {{"float.wav", "-o", "out.wav", "--sample-format", "alaw"}, SF_FORMAT_WAV | SF_FORMAT_ALAW, ""},
        {{"float.wav", "-o", "out.au", "--sample-format", "ulaw"}, SF_FORMAT_AU | SF_FORMAT_ULAW, ""},
    };
    for (const auto& c : cases) {
        const ToolRun r = run(c.args);
        ASSERT_EQ(r.status, 0) << c.args[2] << ": " << r.err;
        EXPECT_EQ(readAudio(at(c.args[2])).info.format, c.format) << c.args[2] << " " << c.args.back();
        EXPECT_EQ(toolLines(r.err), c.note.empty() ? std::vector<std::string>{}
                                                   : std::vector<std::string>{"quillmere-render: " + c.note})
            << r.err;
        EXPECT_TRUE(run(std::vector<std::string>(c.args.begin(), c.args.end())).err == r.err);
        fs::remove(at(c.args[2]));
    }
    // --quiet keeps the notes back.
    EXPECT_EQ(run({"float.wav", "-o", "out.flac", "--quiet"}).err, "");
}

TEST_F(RenderFiles, CompressionIsForTheCodingsThatTakeIt)
{
    std::vector<float> tone(4 * rate);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = static_cast<float>(0.5 * std::sin(0.05 * static_cast<double>(i)));
    writeAudio(at("tone.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, rate, 1, tone);
    for (const char* output : {"out.flac", "out.ogg", "out.opus"}) {
        ASSERT_EQ(run({"tone.wav", "-o", std::string("least-") + output, "--compression", "0"}).status, 0) << output;
        ASSERT_EQ(run({"tone.wav", "-o", std::string("most-") + output, "--compression", "1"}).status, 0) << output;
        EXPECT_LT(fs::file_size(at(std::string("most-") + output)), fs::file_size(at(std::string("least-") + output)))
            << output;
    }
    const ToolRun r = run({"tone.wav", "-o", "out.wav", "--compression", "0.5"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(toolLines(r.err), std::vector<std::string>{"quillmere-render: out.wav: --compression is for FLAC, Vorbis, "
                                                         "Opus and MP3 outputs, and this is WAV"});
}

TEST_F(RenderFiles, TheClosingLineReadsWellForAnyLength)
{
    const std::string defaults = "; Cutoff=1000 Hz (default), Q=0.5 (default)\n";
    const struct {
        size_t samples;
        std::string line;
    } cases[] = {
        {1, "one.wav -> out.wav: 1 sample, 21 \u00b5s of audio" + defaults},
        {480, "one.wav -> out.wav: 480 samples, 10.0 ms of audio" + defaults},
        {0, "one.wav -> out.wav: 0 samples, 0.00 s of audio" + defaults},
    };
    for (const auto& c : cases) {
        input("one.wav", c.samples);
        const ToolRun r = run({"one.wav", "-o", "out.wav"});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, c.line);
    }
    // From a tenth of a second on, the speed too, however busy the machine is.
    input("one.wav", static_cast<size_t>(rate / 5));
    const ToolRun r = run({"one.wav", "-o", "out.wav"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(std::regex_match(r.out, std::regex("one\\.wav -> out\\.wav: 9600 samples, 0\\.20 s of audio, "
                                                   "[0-9]+ times real time; Cutoff=1000 Hz \\(default\\), "
                                                   "Q=0\\.5 \\(default\\)\n")))
        << r.out;
}

}  // namespace
