// quillmere-render as a user runs it: files through the built bundle, bit for bit
// what the notch engine gives on the same samples; automation and state through
// the tool; and every bad input told in one line and leaving no file behind.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "params/parameters.h"
#include "render_fixture.h"

namespace fs = std::filesystem;

namespace {

// Takes one channel out of interleaved samples by starting at its index and stepping by the
// channel count: channel 1 of a stereo file is samples 1, 3, 5 and so on. The channel count must
// be above zero, or the index would never advance.
std::vector<float> channelOf(const Audio& audio, int channel)
{
    std::vector<float> samples;
    for (size_t i = static_cast<size_t>(channel); i < audio.samples.size(); i += static_cast<size_t>(audio.info.channels))
        samples.push_back(audio.samples[i]);
    return samples;
}

// Builds the 8 bytes a saved state is expected to hold: cutoff in bytes 0 to 3 and q in bytes 4 to
// 7, both as raw floats in the byte order of the machine running the test. The values go in as
// given, so a state the tool wrote is compared with values already put through applied().
std::string blobOf(float cutoff, float q)
{
    std::string blob(8, '\0');
    std::memcpy(blob.data(), &cutoff, 4);
    std::memcpy(blob.data() + 4, &q, 4);
    return blob;
}

// ---------------------------------------------------------------------------
// The samples

TEST_F(RenderTool, AFloatFileComesOutAsTheEngineFiltersItBitForBit)
{
    // 10000 samples: the last block is a short one.
    const std::vector<float> input = monoNoise("in.wav", 10000);
    struct Case {
        std::vector<std::string> settings;
        float cutoff, q;
        size_t block;
    };
    // The first row gives no settings, so it pins the defaults of 1000 Hz and Q 0.5. The others
    // name the parameters by title in either case, or by ID in hex or decimal, and expect what
    // applied() gives, since a plain value goes through the normalised one and may not come back
    // with the same bits.
    const Case cases[] = {
        {{}, 1000.0f, 0.5f, 512},
        {{"--set", "Cutoff=60", "--set", "Q=8"}, applied(0, 60.0), applied(1, 8.0), 512},
        {{"--set", "cutoff=2500,q=0.7", "--block", "64"}, applied(0, 2500.0), applied(1, 0.7), 64},
        {{"--set", "0x6a566fcd=440", "--set", "113=10"}, applied(0, 440.0), applied(1, 10.0), 512},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"in.wav", "-o", "out.wav"};
        args.insert(args.end(), c.settings.begin(), c.settings.end());
        const ToolRun r = run(args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "") << "no progress bar when stderr is no terminal";
        EXPECT_NE(r.out.find("in.wav -> out.wav: 10000 samples, 0.21 s of audio"), std::string::npos) << r.out;
        const Audio out = readAudio(at("out.wav"));
        // The input was written as plain WAV, yet the float output is expected as WAVEX, so a
        // comparison with the input's own format value would fail here.
        EXPECT_EQ(out.info.format, SF_FORMAT_WAVEX | SF_FORMAT_FLOAT) << "the extensible fmt chunk";
        EXPECT_EQ(out.info.samplerate, rate);
        EXPECT_TRUE(sameBits(engineOutput(input, c.cutoff, c.q, c.block), out.samples)) << ::testing::PrintToString(c.settings);
    }
}

TEST_F(RenderTool, EachChannelOfAStereoFileIsFilteredAsAMonoFileOfIt)
{
    // Two seeds give channels that differ, so swapped or mixed channels cannot pass.
    const std::vector<float> left = noise(6000, 1), right = noise(6000, 2);
    std::vector<float> stereo;
    for (size_t i = 0; i < left.size(); ++i) {
        stereo.push_back(left[i]);
        stereo.push_back(right[i]);
    }
    writeAudio(at("stereo.wav"), SF_FORMAT_WAV | SF_FORMAT_FLOAT, rate, 2, stereo);
    writeAudio(at("left.wav"), SF_FORMAT_WAV | SF_FORMAT_FLOAT, rate, 1, left);
    writeAudio(at("right.wav"), SF_FORMAT_WAV | SF_FORMAT_FLOAT, rate, 1, right);
    ASSERT_EQ(fs::create_directory(at("out")), true);
    const ToolRun r = run({"stereo.wav", "left.wav", "right.wav", "--out-dir", "out", "--set", "Cutoff=300,Q=3", "-j", "3"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("6000 samples in each of 2 channels"), std::string::npos) << r.out;
    const Audio both = readAudio(at("out/stereo.wav"));
    EXPECT_EQ(both.info.channels, 2);
    // The mono outputs are the reference for the two channels. The last check ties the left one to
    // the engine itself, without which tool runs that were wrong alike would still agree.
    EXPECT_TRUE(sameBits(readAudio(at("out/left.wav")).samples, channelOf(both, 0)));
    EXPECT_TRUE(sameBits(readAudio(at("out/right.wav")).samples, channelOf(both, 1)));
    EXPECT_TRUE(sameBits(engineOutput(left, applied(0, 300.0), applied(1, 3.0)), channelOf(both, 0)));
}

// The cutoff moves linearly in the normalised value from 200 Hz at 0.02 s to
// 2000 Hz at 0.08 s, one point at the start of each block, and stays at either
// end outside.
TEST_F(RenderTool, AutomationTakesOnePointPerBlockLinearInTheNormalisedValue)
{
    const std::vector<float> input = monoNoise("in.wav", 6000);
    const ParameterData& cutoff = parameterInData[0];
    // The ramp is interpolated between these normalised ends and converted back to Hz afterwards;
    // interpolating in Hz would match only if the conversion were linear.
    const double from = paramPlainToNorm(cutoff, 200.0), to = paramPlainToNorm(cutoff, 2000.0);
    // Gives the cutoff expected for the block starting at frame. Frame 2400 is 0.05 s, and (0.05 -
    // 0.02) / 0.06 is 0.5, so the value lies midway between the two normalised ends. The result is
    // rounded, clamped and cut to a float as in applied(), which the comparison of bits depends
    // on.
    auto cutoffAt = [&](size_t frame) {
        const double seconds = static_cast<double>(frame) / rate;
        double normalized = from;
        if (seconds >= 0.08)
            normalized = to;
        else if (seconds > 0.02)
            normalized = from + (to - from) * ((seconds - 0.02) / (0.08 - 0.02));
        return static_cast<float>(paramRoundClamp(cutoff, paramNormToPlain(cutoff, normalized)));
    };
    // The corners at 0.02 s and 0.08 s are frames 960 and 3840, and neither is a multiple of 512
    // or of 100. Each corner therefore falls inside a block, and the first block on the ramp
    // starts at 1024 or at 1000, already part of the way up.
    for (size_t block : {512, 100}) {
        const ToolRun r = run({"in.wav", "-o", "out.wav", "--set", "Q=4", "--automate", "Cutoff=0.02:200,0.08:2000",
                               "--block", std::to_string(block)});
        ASSERT_EQ(r.status, 0) << r.err;
        // The engine starts settled on cutoffAt(0), the 200 Hz of the first point, and not on the
        // default cutoff; a start at 1000 Hz would leave smoothing to run in the first block and
        // change its bits.
        EXPECT_TRUE(sameBits(engineOutput(input, cutoffAt(0), applied(1, 4.0), block, cutoffAt),
                             readAudio(at("out.wav")).samples))
            << "blocks of " << block;
    }
}

TEST_F(RenderTool, AStateSavedByTheToolRestoresTheSameFilter)
{
    monoNoise("in.wav", 3000);
    ToolRun r = run({"--set", "Cutoff=60,Q=8", "--save-state", "hum.state"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(bytesOf("hum.state"), blobOf(applied(0, 60.0), applied(1, 8.0)));

    ASSERT_EQ(run({"in.wav", "-o", "set.wav", "--set", "Cutoff=60,Q=8"}).status, 0);
    r = run({"in.wav", "-o", "loaded.wav", "--load-state", "hum.state"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(sameBits(readAudio(at("set.wav")).samples, readAudio(at("loaded.wav")).samples));

    // --set goes over a loaded state, and the state saved then holds both.
    r = run({"--load-state", "hum.state", "--set", "Q=2", "--save-state", "other.state"});
    ASSERT_EQ(r.status, 0) << r.err;
    // Cutoff 60 must come from the loaded state, as the default is 1000, and Q 2 from --set, as
    // the loaded state holds 8.
    EXPECT_EQ(bytesOf("other.state"), blobOf(applied(0, 60.0), applied(1, 2.0)));
}

// The output keeps the input's container, rate, channels and sample format, or
// takes the container its name gives and the --sample-format asked for.
TEST_F(RenderTool, OutputsKeepTheFormatOfTheirInputUnlessToldOtherwise)
{
    struct Case {
        const char* input;
        int format;
        const char* output;
        std::vector<std::string> extra;
        int expected;
    };
    // Rows a to d keep both container and sample format. Row e changes the container through the
    // output's extension while PCM 24 stays, and row f changes the sample format while WAV stays,
    // so each override is tried alone.
    const Case cases[] = {
        {"a.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, "a-out.wav", {}, SF_FORMAT_WAV | SF_FORMAT_PCM_16},
        {"b.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, "b-out.flac", {}, SF_FORMAT_FLAC | SF_FORMAT_PCM_24},
        {"c.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, "c-out.aiff", {}, SF_FORMAT_AIFF | SF_FORMAT_PCM_16},
        {"d.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, "d-out.ogg", {}, SF_FORMAT_OGG | SF_FORMAT_VORBIS},
        {"e.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, "e-out.flac", {}, SF_FORMAT_FLAC | SF_FORMAT_PCM_24},
        {"f.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, "f-out.wav", {"--sample-format", "pcm16"}, SF_FORMAT_WAV | SF_FORMAT_PCM_16},
    };
    for (const Case& c : cases) {
        // 2 * 4410 interleaved values make 4410 stereo frames, 0.1 s at 44100 Hz. That rate
        // differs from the fixture's 48000, so an output written at a fixed 48 kHz would show.
        std::vector<float> samples = noise(2 * 4410, 3);
        writeAudio(at(c.input), c.format, 44100, 2, samples);
        std::vector<std::string> args{c.input, "-o", c.output};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        const ToolRun r = run(args);
        ASSERT_EQ(r.status, 0) << c.input << ": " << r.err;
        const Audio out = readAudio(at(c.output));
        EXPECT_EQ(out.info.format, c.expected) << c.output;
        EXPECT_EQ(out.info.samplerate, 44100) << c.output;
        EXPECT_EQ(out.info.channels, 2) << c.output;
        EXPECT_EQ(out.info.frames, 4410) << c.output;
    }
}

TEST_F(RenderTool, AFloatOutputHasAPeakChunkWhereItsInputHadOne)
{
    for (bool peaks : {true, false}) {
        writeAudio(at("in.wav"), SF_FORMAT_WAV | SF_FORMAT_FLOAT, rate, 1, noise(1000, 1), peaks);
        // Confirms that the input was written as meant; if it was not, the check on the output
        // would prove nothing.
        ASSERT_EQ(hasPeakChunk(at("in.wav")), peaks);
        ASSERT_EQ(run({"in.wav", "-o", "out.wav"}).status, 0);
        EXPECT_EQ(hasPeakChunk(at("out.wav")), peaks);
    }
}

TEST_F(RenderTool, AnIntegerOutputIsClippedAtFullScaleAndSaysSo)
{
    // A full-scale square wave at 50 Hz: the notch at 100 Hz takes part of its
    // harmonics away, and each edge overshoots.
    std::vector<float> loud(4800, 0.0f);
    for (size_t i = 0; i < loud.size(); ++i)
        loud[i] = (i / 480) % 2 ? 1.0f : -1.0f;
    writeAudio(at("loud.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, rate, 1, loud);
    const ToolRun r = run({"loud.wav", "-o", "out.wav", "--set", "Cutoff=100,Q=0.5"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("quillmere-render: loud.wav: "), std::string::npos) << r.err;
    const std::string offer =
        " samples clipped at full scale (the peak was 0.18 dB over it; --gain -0.2 keeps it below)\n";
    EXPECT_NE(r.err.find(offer), std::string::npos) << r.err;
    EXPECT_EQ(run({"loud.wav", "-o", "out.wav", "--set", "Cutoff=100,Q=0.5", "--quiet"}).err, r.err)
        << "a warning, told with --quiet too";
    for (float s : readAudio(at("out.wav")).samples)
        ASSERT_LE(std::fabs(s), 1.0f) << "clipped, not wrapped round";

    // The gain it offers keeps every sample, and names the gain on the way.
    const ToolRun lower = run({"loud.wav", "-o", "out.wav", "--set", "Cutoff=100,Q=0.5", "--gain", "-0.2"});
    ASSERT_EQ(lower.status, 0) << lower.err;
    EXPECT_EQ(lower.err, "");
    EXPECT_TRUE(contains(lower.out, "; Cutoff=100 Hz, Q=0.5; gain -0.2 dB\n")) << lower.out;
}

// --gain scales the plug-in's output by the float nearest 10^(dB/20), before
// anything else touches it; 0 dB leaves every bit.
TEST_F(RenderTool, GainScalesTheOutputAfterThePlugIn)
{
    const std::vector<float> input = monoNoise("in.wav", 5000);
    const std::vector<float> filtered = engineOutput(input, 1000.0f, 0.5f);
    for (double db : {-6.0, 0.0, 3.5}) {
        const ToolRun r = run({"in.wav", "-o", "out.wav", "--gain", std::to_string(db)});
        ASSERT_EQ(r.status, 0) << r.err;
        const auto gain = static_cast<float>(std::pow(10.0, db / 20.0));
        std::vector<float> expected = filtered;
        for (float& s : expected)
            s *= gain;
        EXPECT_TRUE(sameBits(expected, readAudio(at("out.wav")).samples)) << db << " dB";
    }
}

// A new output gets 0666 less the umask; one that replaces a file keeps that
// file's permission bits whatever the umask; so for every kind of file the
// tool writes.
TEST_F(RenderTool, ANewOutputTakesTheUmaskAndAReplacedOneKeepsItsMode)
{
    monoNoise("in.wav", 1000);
    struct Writer {
        const char* what;
        std::vector<std::string> args;
        const char* output;
    };
    const Writer writers[] = {
        {"audio", {"in.wav", "-o", "out.wav"}, "out.wav"},
        {"a state", {"--save-state", "out.state"}, "out.state"},
        {"a table", {"response", "-o", "out.csv"}, "out.csv"},
        {"a recording", {"test-recording", "-o", "out.flac", "--seconds", "0.1"}, "out.flac"},
    };
    struct Mode {
        int umask;
        int existing;  // the mode of the file there before, -1 for none
        int expected;
    };
    // The first five rows have no file before: 0666 loses the umask's bits, so 077 gives 0600 and
    // 0777 gives 0. In the other rows the umask plays no part: 0604 stays 0604 under 077, where a
    // new file would have got 0600.
    const Mode modes[] = {
        {022, -1, 0644}, {077, -1, 0600}, {002, -1, 0664}, {0, -1, 0666}, {0777, -1, 0},
        {077, 0604, 0604}, {022, 0660, 0660}, {0777, 0606, 0606},
        // Only the permission bits: the new file may have another owner (root
        // replacing a user's file), who must not get a set-ID file.
        {022, 04755, 0755}, {022, 02775, 0775}, {022, 07777, 0777}, {022, 01644, 0644},
    };
    for (const Writer& w : writers) {
        for (const Mode& m : modes) {
            // Clears what the previous mode left, or the rows with no file before would replace
            // one instead.
            fs::remove(at(w.output));
            if (m.existing >= 0) {
                std::ofstream(at(w.output)) << "old";
                // chmod comes after the stream has closed: it is not subject to the test's own
                // umask, as the creation is, and a later write could clear set-ID bits.
                ASSERT_EQ(chmod(at(w.output).c_str(), static_cast<mode_t>(m.existing)), 0);
            }
            const ToolRun r = run(w.args, {.umask = m.umask});
            ASSERT_EQ(r.status, 0) << w.what << ": " << r.err;
            struct stat written;
            // stat needs no permission on the file itself, so it works on the output of mode 0
            // too.
            ASSERT_EQ(stat(at(w.output).c_str(), &written), 0) << w.what;
            // Masking with 07777 drops the file type but keeps the set-ID and sticky bits, so a
            // 04755 that came through unchanged would fail against 0755.
            EXPECT_EQ(written.st_mode & 07777, static_cast<mode_t>(m.expected))
                << w.what << ", umask " << std::oct << m.umask << ", before " << m.existing;
        }
    }
}

// ---------------------------------------------------------------------------
// Bad input: one line naming the file or value and the reason, a failing exit
// status (2 when nothing was written, the one file of the run among them), and
// no output file or temporary file left.

TEST_F(RenderTool, BadInputIsToldInOneLineAndLeavesNoFile)
{
    monoNoise("in.wav", 48000);
    std::ofstream(at("notes.wav")) << "not audio\n";
    std::ofstream(at("junk.vst3")) << "not a module\n";
    fs::create_directory(at("folder.wav"));
    fs::create_directory(at("nomodule.vst3"));
    fs::create_directory(at("locked"));
    fs::permissions(at("locked"), fs::perms::owner_read | fs::perms::owner_exec);
    std::ofstream(at("secret.wav")) << "x";
    fs::permissions(at("secret.wav"), fs::perms::none);
    std::ofstream(at("short.state")) << "1234";
    std::ofstream(at("limit.state")) << std::string(1 << 20, 'x');
    std::ofstream(at("big.state")) << std::string((1 << 20) + 1, 'x');
    {
        std::ofstream(at("good.state"), std::ios::binary) << blobOf(60.0f, 8.0f);
    }
    const bool permissions = permissionsCanBeEnforced();

    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::string message;
        int status;
        RunLimits limits;
    };
    const std::string emptyBundle = QM_EMPTY_BUNDLE;
    const std::string failingBundle = QM_FAILING_BUNDLE;
    const Case cases[] = {
        {"missing input", {"missing.wav", "-o", "out.wav"}, "missing.wav: cannot open: No such file or directory", 2, {}},
        {"unsupported format", {"notes.wav", "-o", "out.wav"}, "notes.wav: not an audio file in a format libsndfile reads", 2, {}},
        {"a directory", {"folder.wav", "-o", "out.wav"}, "folder.wav: is a directory, not an audio file", 2, {}},
        {"unreadable input", {"secret.wav", "-o", "out.wav"}, "secret.wav: cannot open: Permission denied", 2, {.withoutDacOverride = true}},
        {"unknown parameter", {"in.wav", "-o", "out.wav", "--set", "Gain=3"}, "--set Gain=3: the plug-in has no parameter 'Gain' (it has Cutoff, Q)", 2, {}},
        {"value above the range", {"in.wav", "-o", "out.wav", "--set", "Cutoff=30000"}, "--set Cutoff=30000: 30000 is out of range for Cutoff (20 to 20000 Hz)", 2, {}},
        {"value below the range", {"in.wav", "-o", "out.wav", "--stage", "Q=0.1"}, "--stage Q=0.1: 0.1 is out of range for Q (0.5 to 10)", 2, {}},
        {"automation out of range", {"in.wav", "-o", "out.wav", "--automate", "Cutoff=0:100,1:0"}, "--automate Cutoff=0:100,1:0: 0 is out of range for Cutoff (20 to 20000 Hz)", 2, {}},
        {"not a number", {"in.wav", "-o", "out.wav", "--set", "Q=ten"}, "--set Q=ten: 'ten' is not a number", 2, {}},
        {"bundle without a module", {"in.wav", "-o", "out.wav", "--plugin", "nomodule.vst3"}, "nomodule.vst3: no module for this system in the bundle", 2, {}},
        {"module that does not load", {"in.wav", "-o", "out.wav", "--plugin", "junk.vst3"}, "junk.vst3: cannot load: ", 2, {}},
        {"no audio effect class", {"in.wav", "-o", "out.wav", "--plugin", emptyBundle}, emptyBundle + ": has no audio effect class", 2, {}},
        {"block the plug-in fails", {"in.wav", "-o", "out.wav", "--plugin", failingBundle}, "in.wav: the plug-in: failed to process the block from sample 0", 2, {}},
        {"refused state", {"in.wav", "-o", "out.wav", "--load-state", "short.state"}, "short.state: the plug-in refused the state", 2, {}},
        {"no space", {"in.wav", "-o", "out.wav"}, "out.wav: cannot write: File too large", 2, {.fileSizeLimit = 20000}},
        {"no permission", {"in.wav", "-o", "locked/out.wav"}, "locked/out.wav: cannot create a file in locked: Permission denied", 2, {.withoutDacOverride = true}},
        {"output equal to the input", {"in.wav", "-o", "./in.wav"}, "./in.wav: is an input, and would be lost", 2, {}},
        {"output over the loaded state", {"in.wav", "-o", "good.state", "--load-state", "good.state"}, "good.state: is an input, and would be lost", 2, {}},
        {"state saved over the input", {"in.wav", "-o", "out.wav", "--save-state", "in.wav"}, "in.wav: is an input, and would be lost", 2, {}},
        {"state saved over the output", {"in.wav", "-o", "out.wav", "--save-state", "./out.wav"}, "./out.wav: is also the output of in.wav", 2, {}},
        {"table over a spectrum", {"response", "--spectrum", "in.wav", "-o", "in.wav"}, "in.wav: is an input, and would be lost", 2, {}},
        {"plot over the table", {"response", "-o", "r.csv", "--plot", "./r.csv"}, "./r.csv: is also the table (-o)", 2, {}},
        // Refused before a byte is read, while the pipe still holds more than it
        // can take in.
        {"standard input left unread", {"-", "-o", "out.wav", "--set", "Gain=3"}, "--set Gain=3: the plug-in has no parameter 'Gain'", 2, {.stdinFrom = "in.wav"}},
        {"a pipe by name left unread", {"/dev/fd/3", "-o", "out.wav", "--set", "Gain=3"}, "--set Gain=3: the plug-in has no parameter 'Gain'", 2, {.fd3From = "in.wav"}},

        // A parameter given twice, or given a value and automated too.
        {"twice in one --set", {"in.wav", "-o", "out.wav", "--set", "Q=2,q=3"}, "--set Q=2,q=3: Q is given twice", 2, {}},
        {"in two --set", {"in.wav", "-o", "out.wav", "--set", "Q=2", "--set", "Q=3"}, "--set Q=3: Q is already set; use --stage for instances in series", 2, {}},
        {"by title and ID in one --stage", {"in.wav", "-o", "out.wav", "--stage", "Cutoff=50,0x6a566fcd=60"}, "--stage Cutoff=50,0x6a566fcd=60: Cutoff is given twice", 2, {}},
        {"automated twice", {"in.wav", "-o", "out.wav", "--automate", "Cutoff=0:100", "--automate", "cutoff=1:200"}, "--automate cutoff=1:200: Cutoff is already automated", 2, {}},
        {"set and automated", {"in.wav", "-o", "out.wav", "--set", "Cutoff=100", "--automate", "Cutoff=0:200"}, "--automate Cutoff=0:200: Cutoff is also given a fixed value", 2, {}},
        {"staged and automated", {"in.wav", "-o", "out.wav", "--stage", "Q=2", "--stage", "Cutoff=60", "--automate", "Cutoff=0:200"}, "--automate Cutoff=0:200: Cutoff is also given a fixed value", 2, {}},
        {"an option given twice", {"in.wav", "-o", "out.wav", "--block", "64", "--block", "128"}, "--block: At Most 1 required but received 2", 2, {}},
        {"a block over the limit", {"in.wav", "-o", "out.wav", "--block", "1048577"}, "--block: Value 1048577 not in range 1 to 1048576", 2, {}},

        // Automation points out of order, or not points.
        {"automation going back", {"in.wav", "-o", "out.wav", "--automate", "Cutoff=1:100,0.5:200"}, "--automate Cutoff=1:100,0.5:200: the times must start at 0 or later and must not go back", 2, {}},
        {"automation before 0", {"in.wav", "-o", "out.wav", "--automate", "Cutoff=-0.5:100"}, "--automate Cutoff=-0.5:100: the times must start at 0 or later", 2, {}},
        {"automation without times", {"in.wav", "-o", "out.wav", "--automate", "Cutoff=100"}, "--automate Cutoff=100: expected points SECONDS:VALUE, such as 0:200,5:2000", 2, {}},
        {"automation at no time", {"in.wav", "-o", "out.wav", "--automate", "Cutoff=0:100,soon:200"}, "--automate Cutoff=0:100,soon:200: 'soon' is not a time in seconds", 2, {}},

        // The state files it reads: whole, and no larger than a MiB.
        {"a state over the limit", {"in.wav", "-o", "out.wav", "--load-state", "big.state"}, "big.state: too large to be a plug-in state (more than 1048576 bytes)", 2, {}},
        {"a state at the limit", {"in.wav", "-o", "out.wav", "--load-state", "limit.state"}, "limit.state: the plug-in refused the state", 2, {}},
        {"a state that is a directory", {"in.wav", "-o", "out.wav", "--load-state", "locked"}, "locked: cannot read: Is a directory", 2, {}},
        {"a missing state", {"in.wav", "-o", "out.wav", "--load-state", "none.state"}, "none.state: cannot open: No such file or directory", 2, {}},
    };
    const std::vector<std::string> before = files();
    const std::string input = bytesOf("in.wav");
    for (const Case& c : cases) {
        if (c.limits.withoutDacOverride && !permissions) {
            std::printf("skipped \"%s\": permissions cannot be enforced on a child here\n", c.what);
            continue;
        }
        const ToolRun r = run(c.args, c.limits);
        EXPECT_EQ(r.status, c.status) << c.what << ": " << r.err;
        EXPECT_EQ(r.err.rfind("quillmere-render: " + c.message, 0), 0u) << c.what << ": " << r.err;
        // One line of the tool's own (an instrumented build's runtime may add its).
        std::istringstream lines(r.err);
        int own = 0;
        for (std::string line; std::getline(lines, line);)
            own += line.rfind("quillmere-render: ", 0) == 0;
        EXPECT_EQ(own, 1) << c.what << ": " << r.err;
        EXPECT_EQ(files(), before) << c.what;
        EXPECT_TRUE(fs::is_empty(at("locked"))) << c.what;
    }
    EXPECT_EQ(bytesOf("in.wav"), input);
}

// An output that would replace a file the run reads is refused by whichever
// name either is given: a link, a hard link, a path through another
// directory, standard input redirected from the file; and so is a fifo that
// would be both read and written, before the run waits on it. What is no input
// (another file, a name where nothing is yet) is written.
TEST_F(RenderTool, AnOutputThatIsAnInputByAnyNameIsRefused)
{
    monoNoise("in.wav", 4800);
    ASSERT_EQ(symlink("in.wav", at("link.wav").c_str()), 0);
    ASSERT_EQ(link(at("in.wav").c_str(), at("hard.wav").c_str()), 0);
    fs::create_directory(at("sub"));
    ASSERT_EQ(mkfifo(at("pipe.wav").c_str(), 0644), 0);
    const std::string lost = ": is an input, and would be lost; write the output elsewhere\n";
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::string refused;  // the output named in the line
        RunLimits limits;
    };
    const Case cases[] = {
        {"a link to it", {"in.wav", "-o", "link.wav"}, "link.wav", {}},
        {"a hard link to it", {"in.wav", "-o", "hard.wav"}, "hard.wav", {}},
        {"through another directory", {"in.wav", "-o", "sub/../in.wav"}, "sub/../in.wav", {}},
        {"read through a link", {"link.wav", "-o", "in.wav"}, "in.wav", {}},
        {"standard input from it", {"-", "-o", "hard.wav"}, "hard.wav", {.stdinFile = "in.wav"}},
        {"a fifo both ways", {"pipe.wav", "-o", "pipe.wav"}, "pipe.wav", {.killAfterSeconds = 60}},
        {"a spectrum's file", {"response", "--spectrum", "link.wav", "-o", "hard.wav"}, "hard.wav", {}},
        {"a state saved over it", {"in.wav", "-o", "out.wav", "--save-state", "hard.wav"}, "hard.wav", {}},
    };
    const std::vector<std::string> before = files();
    const std::string input = bytesOf("in.wav");
    for (const Case& c : cases) {
        const ToolRun r = run(c.args, c.limits);
        EXPECT_EQ(r.status, 2) << c.what << ": " << r.err;
        EXPECT_EQ(r.err, "quillmere-render: " + c.refused + lost) << c.what;
        EXPECT_EQ(files(), before) << c.what;
    }
    EXPECT_EQ(bytesOf("in.wav"), input);
    EXPECT_TRUE(fs::is_symlink(at("link.wav")));

    // Another file, and one not there yet, from standard input too.
    monoNoise("other.wav", 4800, 2);
    for (const char* output : {"other.wav", "new.wav"}) {
        const ToolRun r = run({"-", "-o", output, "-q"}, {.stdinFile = "in.wav"});
        EXPECT_EQ(r.status, 0) << output << ": " << r.err;
        EXPECT_TRUE(sameBits(engineOutput(noise(4800, 1), 1000.0f, 0.5f), readAudio(at(output)).samples)) << output;
    }
}

TEST_F(RenderTool, AFailedFileLeavesTheRestOfTheBatchToRunAndTheStatusSaysSo)
{
    monoNoise("a.wav", 2000, 1);
    monoNoise("c.wav", 2000, 3);
    fs::create_directory(at("out"));
    fs::create_directory(at("sub"));
    monoNoise("sub/a.wav", 2000, 4);
    const ToolRun r = run({"a.wav", "b.wav", "c.wav", "sub/a.wav", "--out-dir", "out", "-j", "2"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("quillmere-render: b.wav: cannot open: No such file or directory\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("quillmere-render: out/a.wav: is also the output of a.wav\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("quillmere-render: 2 of 4 files failed\n"), std::string::npos) << r.err;
    EXPECT_TRUE(fs::exists(at("out/c.wav")));
    EXPECT_TRUE(sameBits(engineOutput(noise(2000, 1), 1000.0f, 0.5f), readAudio(at("out/a.wav")).samples))
        << "the first of the two files named a.wav";
}

// ---------------------------------------------------------------------------
// The LV2 bundle through the same tool

#ifdef QM_LV2_BUNDLE
// The same command line through the LV2 bundle gives the VST3 bundle's bits:
// settings, automation at block edges, stages, a block size of its own, a
// stereo file. Each format names the parameters by their titles alike, and by
// IDs of its own (the VST3 parameter IDs, the LV2 port indices).
TEST_F(RenderTool, TheLv2BundleGivesTheVst3BundlesBits)
{
    monoNoise("in.wav", 7000);
    const std::vector<float> left = noise(3000, 3), right = noise(3000, 4);
    std::vector<float> stereo;
    for (size_t i = 0; i < left.size(); ++i)
        stereo.insert(stereo.end(), {left[i], right[i]});
    writeAudio(at("stereo.wav"), SF_FORMAT_WAV | SF_FORMAT_FLOAT, rate, 2, stereo);
    struct Case {
        const char* input;
        std::vector<std::string> vst3, lv2;  // the LV2 run's settings, where they differ
    };
    const Case cases[] = {
        {"in.wav", {}, {}},
        {"in.wav", {"--set", "Cutoff=1000", "--set", "Q=10"}, {}},
        {"in.wav", {"--set", "0x6a566fcd=440,113=7.5"}, {"--set", "2=440,3=7.5"}},
        {"in.wav", {"--set", "Q=4", "--automate", "Cutoff=0:200,0.05:2000,0.1:60"}, {}},
        {"in.wav", {"--automate", "Q=0:0.5,0.14:10", "--block", "77", "--set", "cutoff=333.3"}, {}},
        {"in.wav", {"--set", "Q=10", "--stage", "Cutoff=50", "--stage", "Cutoff=100", "--stage", "Cutoff=19999"}, {}},
        {"stereo.wav", {"--set", "Cutoff=2500,Q=0.7", "--block", "1"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.vst3));
        std::vector<std::string> vst3{c.input, "-o", "vst3.wav"}, lv2{c.input, "-o", "lv2.wav", "--plugin", QM_LV2_BUNDLE};
        vst3.insert(vst3.end(), c.vst3.begin(), c.vst3.end());
        const std::vector<std::string>& lv2Settings = c.lv2.empty() ? c.vst3 : c.lv2;
        lv2.insert(lv2.end(), lv2Settings.begin(), lv2Settings.end());
        const ToolRun throughVst3 = run(vst3), throughLv2 = run(lv2);
        ASSERT_EQ(throughVst3.status, 0) << throughVst3.err;
        ASSERT_EQ(throughLv2.status, 0) << throughLv2.err;
        EXPECT_TRUE(sameBits(readAudio(at("vst3.wav")).samples, readAudio(at("lv2.wav")).samples));
    }
    // Files at once, each on a thread of its own with instances of its own.
    fs::create_directory(at("vst3"));
    fs::create_directory(at("lv2"));
    ASSERT_EQ(run({"in.wav", "stereo.wav", "--out-dir", "vst3", "-j", "2", "--set", "Q=3"}).status, 0);
    const ToolRun r = run({"in.wav", "stereo.wav", "--out-dir", "lv2", "-j", "2", "--set", "Q=3", "--plugin", QM_LV2_BUNDLE});
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char* name : {"in.wav", "stereo.wav"})
        EXPECT_TRUE(sameBits(readAudio(at(std::string("vst3/") + name)).samples,
                             readAudio(at(std::string("lv2/") + name)).samples)) << name;
}

// The response through the LV2 bundle is the VST3 bundle's, to the last digit.
TEST_F(RenderTool, TheResponseThroughTheLv2BundleIsTheVst3Ones)
{
    // Q is given in two --set options, which a render refuses as already set. The response command
    // takes them, and both runs must exit with 0.
    const std::vector<std::string> settings{"--set", "Cutoff=1000", "--set", "Q=10", "--set", "Q=0.5", "--rate", "44100"};
    std::vector<std::string> vst3{"response", "-o", "vst3.csv"}, lv2{"response", "-o", "lv2.csv", "--plugin", QM_LV2_BUNDLE};
    vst3.insert(vst3.end(), settings.begin(), settings.end());
    lv2.insert(lv2.end(), settings.begin(), settings.end());
    ASSERT_EQ(run(vst3).status, 0);
    const ToolRun r = run(lv2);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(bytesOf("lv2.csv"), bytesOf("vst3.csv"));
}

// An LV2 plug-in without the state extension has no state of its own: saving
// or loading one is refused in one line, and no file is written.
TEST_F(RenderTool, AStateFileIsRefusedForTheLv2Bundle)
{
    // Saved through the default bundle, which does keep a state, so q.state is one that a plug-in
    // wrote and its refusal below is down to the LV2 bundle.
    ASSERT_EQ(run({"--set", "Q=2", "--save-state", "q.state"}).status, 0);
    monoNoise("in.wav", 1000);
    const std::vector<std::string> names = files();
    struct Case {
        std::vector<std::string> args;
        const char* line;
    };
    // The loading case ends with the size of the file, 8 bytes for the two floats that blobOf lays
    // out; the saving case has no file to measure.
    const Case cases[] = {
        {{"--set", "Q=2", "--save-state", "lv2.state"},
         "quillmere-render: lv2.state: the LV2 plug-in keeps no state of its own: its control values are its state\n"},
        {{"in.wav", "-o", "out.wav", "--load-state", "q.state"},
         "quillmere-render: q.state: the LV2 plug-in keeps no state of its own: its control values are its state (8 bytes)\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--plugin", QM_LV2_BUNDLE});
        const ToolRun r = run(args);
        EXPECT_EQ(r.status, 2);
        // Compared whole, unlike the prefixes of the bad input cases, so a second line would fail.
        EXPECT_EQ(r.err, c.line);
        EXPECT_EQ(files(), names) << "nothing written";
    }
}

// A directory named as an LV2 bundle that is none is refused in one line,
// naming it, before any file is touched.
TEST_F(RenderTool, ABrokenLv2BundleIsToldInOneLine)
{
    monoNoise("in.wav", 100);
    // The directory exists but is empty, so it is found and then turned down for its missing
    // manifest.ttl.
    fs::create_directory(at("broken.lv2"));
    const std::vector<std::string> names = files();
    const ToolRun r = run({"in.wav", "-o", "out.wav", "--plugin", at("broken.lv2")});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "quillmere-render: " + at("broken.lv2") + ": not an LV2 bundle: it has no manifest.ttl\n");
    EXPECT_EQ(files(), names);
}
#endif

}  // namespace
