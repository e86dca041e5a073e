// quillmere-render hum and --hum auto on speech (espeak-ng's, resampled by
// sox) with synthesized mains hum of known frequency and harmonics, at several
// levels and rates, and on speech and noise without hum, which hold none.
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdlib>
#include <numbers>

#include "render_fixture.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* sentence =
    "Every word stays clear while the hum goes away. The quick brown fox jumps over the lazy dog, and then it "
    "runs back into the wood to rest in the shade of an old oak tree.";

// Speech at each rate the tests use, made once: espeak-ng's, resampled by sox
// to 32-bit float, its peak at half of full scale.
class Speech {
public:
    static const std::vector<float>& at(int sampleRate)
    {
        static Speech made;
        return sampleRate == 44100 ? made.at44100 : made.at48000;
    }

private:
    Speech()
    {
        std::string name = (fs::temp_directory_path() / "quillmere-speech.XXXXXX").string();
        if (mkdtemp(name.data()) == nullptr)
            std::abort();
        const std::string say = "cd '" + name + "' && espeak-ng -w speech.wav '" + sentence + "' && " +
                                "sox speech.wav -r 44100 -e floating-point -b 32 s44100.wav && " +
                                "sox speech.wav -r 48000 -e floating-point -b 32 s48000.wav";
        if (std::system(say.c_str()) != 0)
            ADD_FAILURE() << "espeak-ng and sox make no speech: " << say;
        at44100 = peakAtHalf(readAudio(name + "/s44100.wav").samples);
        at48000 = peakAtHalf(readAudio(name + "/s48000.wav").samples);
        fs::remove_all(name);
    }

    static std::vector<float> peakAtHalf(std::vector<float> samples)
    {
        float peak = 0.0f;
        for (float s : samples)
            peak = std::max(peak, std::fabs(s));
        for (float& s : samples)
            s *= 0.5f / peak;
        return samples;
    }

    std::vector<float> at44100, at48000;
};

// Hum of fundamental hz, amplitude level, and its harmonics 2 to 5 each
// 0.6 times the one below, over samples.
std::vector<float> withHum(std::vector<float> samples, double hz, double level, int sampleRate)
{
    for (size_t i = 0; i < samples.size(); ++i) {
        const double t = static_cast<double>(i) / sampleRate;
        double hum = 0.0, amplitude = level;
        for (int k = 1; k <= 5; ++k, amplitude *= 0.6)
            hum += amplitude * std::sin(2.0 * std::numbers::pi * hz * k * t + k);
        samples[i] += static_cast<float>(hum);
    }
    return samples;
}

class RenderHum : public RenderTool {
protected:
    nlohmann::ordered_json humOf(const std::string& name) const
    {
        const ToolRun r = run({"hum", "--json", name});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        const nlohmann::ordered_json all = nlohmann::ordered_json::parse(r.out);
        EXPECT_EQ(all.size(), 1u);
        return all.at(0);
    }
};

// The fundamental to the hundredth of a hertz, at levels from 20 dB below full
// scale to 54 dB below it, under speech peaking at 6 dB below: the fundamental
// always worth a notch, so are the loud harmonics, and no harmonic where there
// is none (6 to 16).
TEST_F(RenderHum, HumInSpeechIsFoundToTheHundredthOfAHertz)
{
    const struct {
        double hz;
        double level;
        int sampleRate;
        int loudHarmonics;  // the harmonics at least this loud are each worth a notch
    } cases[] = {
        {49.93, 0.1, 48000, 5}, {49.93, 0.01, 48000, 1}, {49.93, 0.002, 44100, 1},
        {60.02, 0.1, 44100, 5}, {60.02, 0.01, 48000, 1}, {60.02, 0.002, 48000, 1},
    };
    for (const auto& c : cases) {
        const std::string what = std::to_string(c.hz) + " Hz at " + std::to_string(c.level) + ", " +
                                 std::to_string(c.sampleRate) + " Hz";
        writeAudio(at("take.wav"), SF_FORMAT_WAV | SF_FORMAT_FLOAT, c.sampleRate, 1,
                   withHum(Speech::at(c.sampleRate), c.hz, c.level, c.sampleRate));
        const nlohmann::ordered_json hum = humOf("take.wav");
        ASSERT_TRUE(hum.at("hum").get<bool>()) << what << ": " << hum.dump();
        EXPECT_EQ(hum.at("fundamental_hz").get<double>(), c.hz) << what;
        EXPECT_EQ(hum.at("mains_hz"), c.hz < 55.0 ? 50 : 60) << what;
        const nlohmann::ordered_json& harmonics = hum.at("harmonics");
        for (const nlohmann::ordered_json& h : harmonics) {
            const int k = h.at("number");
            EXPECT_NEAR(h.at("hz").get<double>(), k * c.hz, 0.01 * k) << what << ", harmonic " << k;
            if (k <= c.loudHarmonics) {
                EXPECT_TRUE(h.at("notch").get<bool>()) << what << ", harmonic " << k << ": " << h.dump();
            }
            if (k > 5) {
                EXPECT_FALSE(h.at("notch").get<bool>()) << what << ", harmonic " << k << ": " << h.dump();
            }
        }
        std::vector<double> notches;
        for (const nlohmann::ordered_json& h : harmonics) {
            if (h.at("notch").get<bool>())
                notches.push_back(h.at("hz"));
        }
        EXPECT_EQ(hum.at("notches_hz").get<std::vector<double>>(), notches) << what;
    }
}

// Speech, noise and both without hum hold none.
TEST_F(RenderHum, SpeechAndNoiseWithoutHumHoldNone)
{
    const std::vector<float>& speech = Speech::at(48000);
    std::vector<float> loud = noise(speech.size(), 7), quiet = noise(speech.size(), 8), both = speech;
    for (size_t i = 0; i < speech.size(); ++i) {
        quiet[i] *= 0.01f;
        both[i] += quiet[i];
    }
    const struct {
        const char* what;
        const std::vector<float>& samples;
    } cases[] = {{"speech", speech}, {"noise", loud}, {"quiet noise", quiet}, {"speech in noise", both}};
    for (const auto& c : cases) {
        writeAudio(at("take.wav"), SF_FORMAT_WAV | SF_FORMAT_FLOAT, 48000, 1, c.samples);
        const nlohmann::ordered_json hum = humOf("take.wav");
        EXPECT_FALSE(hum.at("hum").get<bool>()) << c.what << ": " << hum.dump();
        EXPECT_TRUE(hum.at("fundamental_hz").is_null()) << c.what;
        EXPECT_EQ(hum.at("harmonics"), nlohmann::ordered_json::array()) << c.what;
        EXPECT_TRUE(hum.at("command").is_null()) << c.what;
    }
    const ToolRun text = run({"hum", "take.wav"});
    EXPECT_EQ(text.out, "take.wav: no hum in 9.46 s\n");
}

// A file shorter than the 4 s window is one window of its own length; of a
// longer one, the first minute is what is looked at: hum that starts after it
// is not found.
TEST_F(RenderHum, AShortFileIsOneWindowAndALongOneItsFirstMinute)
{
    constexpr int lowRate = 8000;
    std::vector<float> quiet = noise(70 * lowRate, 9);
    for (float& s : quiet)
        s *= 0.01f;
    const std::vector<float> hummed = withHum(quiet, 59.97, 0.05, lowRate);
    std::vector<float> late = quiet;
    std::copy(hummed.begin() + 61 * lowRate, hummed.end(), late.begin() + 61 * lowRate);
    const struct {
        std::vector<float> samples;
        double seconds;
        bool hum;
    } cases[] = {
        {std::vector<float>(hummed.begin(), hummed.begin() + lowRate * 5 / 2), 2.5, true},
        {hummed, 60.0, true},
        {late, 60.0, false},
    };
    for (const auto& c : cases) {
        writeAudio(at("take.wav"), SF_FORMAT_WAV | SF_FORMAT_FLOAT, lowRate, 1, c.samples);
        const nlohmann::ordered_json hum = humOf("take.wav");
        EXPECT_EQ(hum.at("seconds"), c.seconds);
        EXPECT_EQ(hum.at("hum").get<bool>(), c.hum) << hum.dump();
        if (c.hum) {
            EXPECT_EQ(hum.at("fundamental_hz"), 59.97) << c.seconds << " s";
        }
    }
}

// A single line is hum only where it is the fundamental and stands 20 dB
// above the noise: a held tone at 150 Hz is a third harmonic without its
// fundamental, and a faint 50 Hz line alone is no more than a faint line.
TEST_F(RenderHum, ALoneLineIsHumOnlyAsALoudFundamental)
{
    const struct {
        double hz;
        double level;
        bool hum;
    } cases[] = {{50.0, 0.002, true}, {50.0, 0.0005, false}, {150.0, 0.01, false}};
    for (const auto& c : cases) {
        std::vector<float> samples = Speech::at(48000);
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] += static_cast<float>(c.level * std::sin(2.0 * std::numbers::pi * c.hz * static_cast<double>(i) / 48000.0));
        writeAudio(at("take.wav"), SF_FORMAT_WAV | SF_FORMAT_FLOAT, 48000, 1, samples);
        const nlohmann::ordered_json hum = humOf("take.wav");
        EXPECT_EQ(hum.at("hum").get<bool>(), c.hum) << c.hz << " Hz at " << c.level << ": " << hum.dump();
        if (c.hum) {
            EXPECT_EQ(hum.at("notches_hz"), nlohmann::ordered_json::array({c.hz})) << hum.dump();
        }
    }
}

// The JSON's names are what a port of the finder is compared with; the text
// says the same, with the command that removes the hum, which gives the bits
// that --hum auto gives.
TEST_F(RenderHum, TheReportNamesItsFieldsAndTheCommandThatRemovesTheHum)
{
    writeAudio(at("take one.wav"), SF_FORMAT_WAV | SF_FORMAT_FLOAT, 48000, 1,
               withHum(Speech::at(48000), 49.93, 0.05, 48000));
    const nlohmann::ordered_json hum = humOf("take one.wav");
    std::vector<std::string> names;
    for (const auto& [name, value] : hum.items())
        names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"file", "sample_rate", "seconds", "hum", "mains_hz", "fundamental_hz",
                                               "harmonics", "notches_hz", "command"}));
    names.clear();
    for (const auto& [name, value] : hum.at("harmonics").at(0).items())
        names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"number", "hz", "level_db", "notch"}));
    EXPECT_EQ(hum.at("file"), "take one.wav");
    EXPECT_EQ(hum.at("sample_rate"), 48000);
    EXPECT_NEAR(hum.at("seconds").get<double>(), static_cast<double>(Speech::at(48000).size()) / 48000.0, 0.01);

    const ToolRun text = run({"hum", "take one.wav"});
    ASSERT_EQ(text.status, 0) << text.err;
    EXPECT_EQ(text.out.rfind("take one.wav: hum at 49.93 Hz (50 Hz mains) in ", 0), 0u) << text.out;
    const std::string command = hum.at("command");
    EXPECT_TRUE(contains(text.out, "  to remove it: " + command + "\n")) << text.out;
    EXPECT_EQ(command.rfind("quillmere-render 'take one.wav' --suffix -clean --notch 49.93,", 0), 0u) << command;

    const std::string printed = "cd '" + dir + "' && '" QM_RENDER_TOOL "'" + command.substr(command.find(' ')) +
                                " >/dev/null";
    ASSERT_EQ(std::system(printed.c_str()), 0) << printed;
    const ToolRun automatic = run({"take one.wav", "-o", "auto.wav", "--hum", "auto"});
    ASSERT_EQ(automatic.status, 0) << automatic.err;
    EXPECT_TRUE(sameBits(readAudio(at("take one-clean.wav")).samples, readAudio(at("auto.wav")).samples));
    EXPECT_TRUE(contains(automatic.out, "Cutoff=49.940094 Hz for the notch at 49.93 Hz, Q=10 + ")) << automatic.out;

    // --harmonics keeps the chain to as many harmonics above the fundamental.
    const ToolRun fewer = run({"take one.wav", "-o", "fewer.wav", "--hum", "auto", "--harmonics", "1"});
    ASSERT_EQ(fewer.status, 0) << fewer.err;
    EXPECT_TRUE(contains(fewer.out, " for the notch at 49.93 Hz, Q=10 + Cutoff=")) << fewer.out;
    EXPECT_EQ(std::count(fewer.out.begin(), fewer.out.end(), '+'), 1) << fewer.out;
}

// --hum auto refuses, for the file alone, a stream (it reads a file twice) and
// a file without hum; and a file too short to tell is told so.
TEST_F(RenderHum, WhatHumAutoCannotRemoveIsToldForThatFile)
{
    writeAudio(at("speech.wav"), SF_FORMAT_WAV | SF_FORMAT_FLOAT, 48000, 1, Speech::at(48000));
    writeAudio(at("hum.wav"), SF_FORMAT_WAV | SF_FORMAT_FLOAT, 48000, 1, withHum(Speech::at(48000), 60.02, 0.05, 48000));
    monoNoise("short.wav", 24000);
    fs::create_directory(at("out"));
    const ToolRun r = run({"speech.wav", "hum.wav", "short.wav", "--out-dir", "out", "--hum", "auto", "-j", "1"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(toolLines(r.err), (std::vector<std::string>{
                                    "quillmere-render: speech.wav: --hum auto finds no hum in it to remove "
                                    "(`quillmere-render hum` tells what it finds)",
                                    "quillmere-render: short.wav: holds less than the second that finding hum needs",
                                    "quillmere-render: 2 of 3 files failed",
                                }));
    EXPECT_TRUE(fs::exists(at("out/hum.wav")));
    EXPECT_FALSE(fs::exists(at("out/speech.wav")));

    const ToolRun piped = run({"-", "-o", "out.wav", "--hum", "auto"}, {.stdinFrom = "hum.wav"});
    EXPECT_EQ(piped.status, 2);
    EXPECT_EQ(toolLines(piped.err), std::vector<std::string>{
                                        "quillmere-render: standard input: --hum auto reads a file twice, to find its "
                                        "hum and to filter it, and a stream gives what it holds once; find the hum "
                                        "with `quillmere-render hum`, then give --hum HZ or --notch HZ,..."});
    const ToolRun told = run({"hum", "-"}, {.stdinFile = "hum.wav"});
    EXPECT_EQ(told.status, 0) << told.err;
    EXPECT_EQ(told.out.rfind("standard input: hum at 60.02 Hz (60 Hz mains)", 0), 0u) << told.out;
    const ToolRun none = run({"hum", "short.wav", "missing.wav"});
    EXPECT_EQ(none.status, 2);
}

}  // namespace
