// quillmere-render's settings as a user gives them: a notch put where it is
// asked for at each file's rate, as near as the plug-in's own values allow; a
// frequency at or above half a file's rate refused for that file; and what the
// tool tells of the plug-in (params, --version) and of itself (--help).
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "render_fixture.h"

namespace fs = std::filesystem;

namespace {

using RenderSettings = RenderTool;

std::vector<float> sine(double hz, int sampleRate, size_t count, double amplitude = 0.5)
{
    std::vector<float> samples(count);
    for (size_t i = 0; i < count; ++i)
        samples[i] = static_cast<float>(amplitude * std::sin(2.0 * M_PI * hz * static_cast<double>(i) / sampleRate));
    return samples;
}

// "%g": how the tool writes a frequency it was given.
std::string shortText(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// How far the last part of output lies below that of input, in dB: the
// steady state, once the notch has rung down from the tone's start.
double dropOf(const std::vector<float>& input, const std::vector<float>& output, size_t last)
{
    double in = 0.0, out = 0.0;
    for (size_t i = input.size() - last; i < input.size(); ++i) {
        in += static_cast<double>(input[i]) * input[i];
        out += static_cast<double>(output[i]) * output[i];
    }
    return 10.0 * std::log10(in / std::max(out, 1e-300));
}

// The values a closing line names: "Cutoff=V Hz for the notch at F Hz", in order.
std::vector<double> placedCutoffs(const std::string& line)
{
    std::vector<double> values;
    for (size_t at = line.find("Cutoff="); at != std::string::npos; at = line.find("Cutoff=", at + 1)) {
        const size_t end = line.find(" Hz for the notch at ", at);
        if (end != std::string::npos)
            values.push_back(std::stod(line.substr(at + 7, end - at - 7)));
    }
    return values;
}

// The drop the best Cutoff gives a tone at hz, and that Cutoff: of every
// float from 1 % below hz to 1 % above (beyond, the notch lies more than half a
// percent from the tone, which then drops by less than 20 dB), the ones whose
// notch (engineNotchHz) lies nearest hz, each run over the tone through the
// engine. The plug-in's values put its notch only on a grid near some
// frequencies (50 Hz at 48 kHz: 1.56 mHz above it or 2.03 mHz below), so that
// the best a tone there can drop is far short of the notch's own depth.
struct BestCutoff {
    float cutoff;
    double drop;
};

BestCutoff bestCutoff(const std::vector<float>& tone, double hz, float q, int sampleRate)
{
    constexpr size_t tried = 8;
    std::vector<std::pair<double, float>> nearest;  // how far its notch lies, and the Cutoff
    for (float c = static_cast<float>(hz * 0.99); c < static_cast<float>(hz * 1.01); c = std::nextafter(c, HUGE_VALF)) {
        nearest.emplace_back(std::fabs(engineNotchHz(c, q, sampleRate) - hz), c);
        std::sort(nearest.begin(), nearest.end());
        if (nearest.size() > tried)
            nearest.pop_back();
    }
    const auto settled = static_cast<size_t>(sampleRate / 2);
    BestCutoff best{0.0f, -HUGE_VAL};
    for (const auto& [off, c] : nearest) {
        const double drop = dropOf(tone, engineOutput(tone, c, q, 512, {}, sampleRate), settled);
        if (drop > best.drop)
            best = {c, drop};
    }
    return best;
}

// With --notch alone (which sets Q 10), tones of mains hum, its harmonics and
// 1 kHz, at the usual rates, drop within 0.1 dB of the best any Cutoff gives
// there (64 to 108 dB); the closing line names the Cutoff, which gives the same
// bits through --set.
TEST_F(RenderSettings, ANotchDropsAToneAsFarAsAnyCutoffDoesAtEachRate)
{
    const float q = applied(1, 10.0);
    for (int sampleRate : {44100, 48000, 96000}) {
        for (double hz : {50.0, 60.0, 100.0, 120.0, 150.0, 1000.0}) {
            const std::string what = std::to_string(sampleRate) + " Hz, a tone at " + shortText(hz) + " Hz";
            const std::vector<float> tone = sine(hz, sampleRate, static_cast<size_t>(2 * sampleRate));
            writeAudio(at("tone.wav"), SF_FORMAT_WAV | SF_FORMAT_FLOAT, sampleRate, 1, tone);
            const ToolRun r = run({"tone.wav", "-o", "out.wav", "--notch", shortText(hz)});
            ASSERT_EQ(r.status, 0) << what << ": " << r.err;
            const std::vector<double> cutoffs = placedCutoffs(r.out);
            ASSERT_EQ(cutoffs.size(), 1u) << what << ": " << r.out;
            EXPECT_TRUE(contains(r.out, " for the notch at " + shortText(hz) + " Hz, Q=10\n")) << r.out;
            const float used = applied(0, cutoffs[0]);
            const std::vector<float> out = readAudio(at("out.wav")).samples;
            EXPECT_TRUE(sameBits(engineOutput(tone, used, q, 512, {}, sampleRate), out)) << what;

            const double drop = dropOf(tone, out, static_cast<size_t>(sampleRate / 2));
            const BestCutoff best = bestCutoff(tone, hz, q, sampleRate);
            EXPECT_GE(drop, best.drop - 0.1)
                << what << ": Cutoff " << cutoffs[0] << ", the best " << best.cutoff << " (" << best.drop << " dB)";
            std::printf("%6d Hz %6g Hz: drop %6.2f dB, best %6.2f dB (Cutoff %.9g), Cutoff chosen %.9g\n", sampleRate,
                        hz, drop, best.drop, best.cutoff, cutoffs[0]);
        }
    }
}

// Each file's notches are placed at its own rate, stage by stage, and a
// response at that rate names the same Cutoff.
TEST_F(RenderSettings, EachStagesNotchIsPlacedAtEachFilesRate)
{
    const std::vector<float> samples = noise(20000, 5);
    fs::create_directory(at("out"));
    const int rates[] = {44100, 96000};
    for (int sampleRate : rates)
        writeAudio(at(std::to_string(sampleRate) + ".wav"), SF_FORMAT_WAV | SF_FORMAT_FLOAT, sampleRate, 1, samples);
    const ToolRun r = run({"44100.wav", "96000.wav", "--out-dir", "out", "--set", "Q=10", "--stage", "notch=50",
                           "--stage", "notch=100,Q=4", "-j", "2"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::vector<double>> placed;
    for (int sampleRate : rates) {
        const std::string name = std::to_string(sampleRate) + ".wav";
        const size_t line = r.out.find(name + " -> out/" + name);
        ASSERT_NE(line, std::string::npos) << r.out;
        const std::vector<double> cutoffs = placedCutoffs(r.out.substr(line, r.out.find('\n', line) - line));
        ASSERT_EQ(cutoffs.size(), 2u) << r.out;
        EXPECT_NE(r.out.find(" for the notch at 50 Hz, Q=10 + Cutoff="), std::string::npos) << r.out;
        const std::vector<float> first = engineOutput(samples, applied(0, cutoffs[0]), applied(1, 10.0), 512, {}, sampleRate);
        EXPECT_TRUE(sameBits(engineOutput(first, applied(0, cutoffs[1]), applied(1, 4.0), 512, {}, sampleRate),
                             readAudio(at("out/" + name)).samples))
            << name;
        const ToolRun measured = run({"response", "--notch", "50", "--set", "Q=10", "--rate", std::to_string(sampleRate),
                                      "-o", "r.csv"});
        ASSERT_EQ(measured.status, 0) << measured.err;
        EXPECT_EQ(placedCutoffs(measured.out), std::vector<double>{cutoffs[0]}) << measured.out;
        placed.push_back(cutoffs);
    }
    EXPECT_NE(placed[0], placed[1]) << "the rates place the notches apart";
}

// A list of notches, and hum with its harmonics, is a chain of stages, each
// notch placed as --notch places one and given Q 10: the same bits as the
// stages given one by one.
TEST_F(RenderSettings, ANotchListAndHumWithHarmonicsAreChainsOfNarrowNotches)
{
    const std::vector<float> samples = monoNoise("in.wav", 20000, 3);
    const std::vector<std::vector<std::string>> chains = {
        {"--notch", "50,100,150"},
        {"--hum", "50", "--harmonics", "2"},
        {"--set", "Q=10", "--stage", "notch=50", "--stage", "notch=100", "--stage", "notch=150"},
    };
    std::vector<std::string> lines;
    for (const std::vector<std::string>& chain : chains) {
        std::vector<std::string> args{"in.wav", "-o", "out.wav"};
        args.insert(args.end(), chain.begin(), chain.end());
        const ToolRun r = run(args);
        ASSERT_EQ(r.status, 0) << r.err;
        const std::vector<double> cutoffs = placedCutoffs(r.out);
        ASSERT_EQ(cutoffs.size(), 3u) << r.out;
        std::vector<float> expected = samples;
        for (double cutoff : cutoffs)
            expected = engineOutput(expected, applied(0, cutoff), applied(1, 10.0));
        EXPECT_TRUE(sameBits(expected, readAudio(at("out.wav")).samples)) << r.out;
        lines.push_back(r.out.substr(r.out.find("; ")));
    }
    EXPECT_EQ(lines[0], lines[1]);
    EXPECT_EQ(lines[0], lines[2]);
    EXPECT_TRUE(contains(lines[0], " for the notch at 50 Hz, Q=10 + Cutoff=")) << lines[0];
    EXPECT_TRUE(contains(lines[0], " for the notch at 150 Hz, Q=10\n")) << lines[0];
}

// The closing line names every stage's values, given or not: a run without a
// value still filters, through the plug-in's defaults, and says so.
TEST_F(RenderSettings, TheClosingLineNamesTheValuesOfEveryStage)
{
    monoNoise("in.wav", 480);
    ASSERT_EQ(run({"--set", "Cutoff=60,Q=8", "--save-state", "s.state"}).status, 0);
    const struct {
        std::vector<std::string> settings;
        std::string values;
    } cases[] = {
        {{}, "Cutoff=1000 Hz (default), Q=0.5 (default)"},
        {{"--set", "Q=3"}, "Cutoff=1000 Hz (default), Q=3"},
        {{"--load-state", "s.state"}, "Cutoff=60 Hz (state), Q=8 (state)"},
        {{"--load-state", "s.state", "--set", "Q=2"}, "Cutoff=60 Hz (state), Q=2"},
        {{"--automate", "Cutoff=0:200,1:400"}, "Cutoff automated, Q=0.5 (default)"},
        {{"--stage", "Q=2", "--stage", "Cutoff=500"}, "Cutoff=1000 Hz (default), Q=2 + Cutoff=500 Hz, Q=0.5 (default)"},
        {{"--notch", "50", "--set", "Q=4"}, "Cutoff=50.009247 Hz for the notch at 50 Hz, Q=4"},
        {{"--notch", "50", "--load-state", "s.state"}, "Cutoff=50.009247 Hz for the notch at 50 Hz, Q=8 (state)"},
        {{"--notch", "50", "--automate", "Q=0:2,1:4"}, "Cutoff=50.009247 Hz for the notch at 50 Hz, Q automated"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args{"in.wav", "-o", "out.wav"};
        args.insert(args.end(), c.settings.begin(), c.settings.end());
        const ToolRun r = run(args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, "in.wav -> out.wav: 480 samples, 10.0 ms of audio; " + c.values + "\n")
            << ::testing::PrintToString(c.settings);
    }
}

// ---------------------------------------------------------------------------
// Frequencies the rate cannot hold, and notches that cannot be placed

struct Refusal {
    const char* what;
    std::vector<std::string> args;
    std::string message;  // the line's start, after "quillmere-render: "
    int status;
};

class RenderRefusals : public RenderTool {
protected:
    // Runs each case in the directory as it is, and expects its one line, its
    // status and the directory as it was.
    void expectRefusals(const std::vector<Refusal>& cases) const
    {
        const std::vector<std::string> before = files();
        for (const Refusal& c : cases) {
            const ToolRun r = run(c.args);
            EXPECT_EQ(r.status, c.status) << c.what << ": " << r.err;
            EXPECT_EQ(r.err.rfind("quillmere-render: " + c.message, 0), 0u) << c.what << ": " << r.err;
            EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.what << ": " << r.err;
            EXPECT_EQ(files(), before) << c.what;
        }
    }
};

TEST_F(RenderRefusals, AFrequencyAtOrAboveHalfAFilesRateIsRefusedForThatFile)
{
    writeAudio(at("low.wav"), SF_FORMAT_WAV | SF_FORMAT_FLOAT, 8000, 1, noise(8000, 1));
    const std::string half = ": 4000 Hz is at or above half the sample rate of 8000 Hz";
    const std::vector<Refusal> cases = {
        {"set at half", {"low.wav", "-o", "out.wav", "--set", "Cutoff=4000"}, "low.wav: --set Cutoff=4000" + half, 2},
        {"in a stage", {"low.wav", "-o", "out.wav", "--stage", "Q=2", "--stage", "Cutoff=6000,Q=3"},
         "low.wav: --stage Cutoff=6000,Q=3: 6000 Hz is at or above half the sample rate of 8000 Hz", 2},
        {"automated there", {"low.wav", "-o", "out.wav", "--automate", "Cutoff=0:100,1:4000"},
         "low.wav: --automate Cutoff=0:100,1:4000" + half, 2},
        {"a notch there", {"low.wav", "-o", "out.wav", "--notch", "4000"}, "low.wav: --notch 4000" + half, 2},
        {"measured there", {"response", "--rate", "8000", "--set", "Cutoff=4000", "-o", "r.csv"}, "--set Cutoff=4000" + half, 2},
        {"at a spectrum's rate", {"response", "--spectrum", "low.wav", "--stage", "notch=4000", "-o", "r.csv"},
         "--stage notch=4000" + half, 2},
    };
    expectRefusals(cases);

    // Just below half is a frequency; and each file of a run is held to its own rate.
    ASSERT_EQ(run({"low.wav", "-o", "out.wav", "--set", "Cutoff=3999.9"}).status, 0);
    monoNoise("high.wav", 8000);
    fs::create_directory(at("out"));
    const ToolRun r = run({"low.wav", "high.wav", "--out-dir", "out", "--set", "Cutoff=5000"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("quillmere-render: low.wav: --set Cutoff=5000: 5000 Hz is at or above half the sample rate of "
                         "8000 Hz\n"),
              std::string::npos)
        << r.err;
    EXPECT_TRUE(fs::exists(at("out/high.wav")));
    EXPECT_FALSE(fs::exists(at("out/low.wav")));
}

TEST_F(RenderRefusals, ANotchThatCannotBePlacedIsToldInOneLine)
{
    monoNoise("in.wav", 4800);
    const std::string failing = QM_FAILING_BUNDLE;
    const std::vector<Refusal> cases = {
        {"below the reach", {"in.wav", "-o", "out.wav", "--notch", "10"},
         "in.wav: --notch 10: at 48000 Hz the notch lies no lower than 19.99", 2},
        {"above the reach", {"response", "--rate", "96000", "--notch", "30000", "-o", "r.csv"},
         "--notch 30000: at 96000 Hz the notch lies no higher than 19", 2},
        {"at no frequency", {"in.wav", "-o", "out.wav", "--notch", "0"}, "--notch 0: a notch lies above 0 Hz", 2},
        {"not a number", {"in.wav", "-o", "out.wav", "--notch", "fifty"}, "--notch fifty: 'fifty' is not a frequency in Hz", 2},
        {"and the Cutoff set", {"in.wav", "-o", "out.wav", "--notch", "50", "--set", "Cutoff=60"},
         "--set Cutoff=60: Cutoff is already set; use --stage for instances in series", 2},
        {"and the Cutoff in its stage", {"in.wav", "-o", "out.wav", "--stage", "notch=50,cutoff=60"},
         "--stage notch=50,cutoff=60: Cutoff is given twice", 2},
        {"automated", {"in.wav", "-o", "out.wav", "--automate", "notch=0:50,1:60"},
         "--automate notch=0:50,1:60: a notch is placed once, not automated; automate Cutoff instead", 2},
        {"into a state", {"--notch", "50", "--save-state", "s.state"},
         "--notch 50: a notch is placed for each file's sample rate, and a state keeps no rate; give Cutoff with --set "
         "(`quillmere-render response --notch 50 --rate RATE` names it)",
         2},
        {"of a plug-in without a frequency", {"in.wav", "-o", "out.wav", "--plugin", failing, "--notch", "50"},
         "--notch 50: the plug-in has no parameter in Hz to place a notch with (it has none)", 2},
        {"a list beside stages", {"in.wav", "-o", "out.wav", "--notch", "50,100", "--stage", "Q=2"},
         "--notch 50,100: makes the stages, one a notch; give the other values with --set, or each stage with "
         "--stage notch=HZ",
         2},
        {"two lists", {"in.wav", "-o", "out.wav", "--hum", "50", "--notch", "60,120"},
         "--hum 50: makes the stages, and so does --notch 60,120; give one list of notches", 2},
        {"two lists of notches", {"in.wav", "-o", "out.wav", "--notch", "50,100", "--notch", "60,120"},
         "--notch 50,100: makes the stages, and so does --notch 60,120; give one list of notches", 2},
        {"hum found in a response", {"response", "--hum", "auto", "-o", "r.csv"},
         "--hum auto: finds each file's hum; give response the frequency, --hum HZ", 2},
        {"a list with no number", {"in.wav", "-o", "out.wav", "--notch", "50,,150"},
         "--notch 50,,150: '' is not a frequency in Hz", 2},
        {"hum of two fundamentals", {"in.wav", "-o", "out.wav", "--hum", "50,60"},
         "--hum 50,60: takes one frequency, the fundamental's (or auto)", 2},
        {"harmonics without hum", {"in.wav", "-o", "out.wav", "--harmonics", "2"},
         "--harmonics 2: goes with --hum HZ (or --hum auto)", 2},
        {"harmonics beyond half the rate", {"in.wav", "-o", "out.wav", "--hum", "6000", "--harmonics", "3"},
         "in.wav: --hum 6000 --harmonics 3: 24000 Hz is at or above half the sample rate of 48000 Hz", 2},
    };
    expectRefusals(cases);
}

// ---------------------------------------------------------------------------
// What the tool tells

std::string bundlePlace()
{
    return (fs::canonical(QM_RENDER_TOOL).parent_path().parent_path() / "quillmere.vst3").string();
}

TEST_F(RenderSettings, ParamsListsEachParameterAsThePlugInReportsIt)
{
    ToolRun r = run({"params"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Lumivarden notch filter example " QM_VERSION " by Corvanel (VST3, " + bundlePlace() + ")\n"
                     "ID                       Title   Unit  Range        Default  Steps\n"
                     "1784049613 (0x6a566fcd)  Cutoff  Hz    20 to 20000  1000     continuous\n"
                     "113 (0x71)               Q             0.5 to 10    0.5      continuous\n");
    r = run({"params", "--plugin", QM_FAILING_BUNDLE});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Failing effect (VST3, " QM_FAILING_BUNDLE ")\nID  Title  Unit  Range  Default  Steps\n");
    r = run({"params", "--plugin", "none.vst3"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err.rfind("quillmere-render: none.vst3: ", 0), 0u) << r.err;
    EXPECT_EQ(r.out, "");
}

TEST_F(RenderSettings, VersionNamesTheToolAndThePlugIn)
{
    ToolRun r = run({"--version"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "quillmere-render " QM_VERSION "\nplug-in: Lumivarden notch filter example " QM_VERSION
                     " by Corvanel (VST3, " + bundlePlace() + ")\n");
    r = run({"--version", "--plugin", QM_FAILING_BUNDLE});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "quillmere-render " QM_VERSION "\nplug-in: Failing effect (VST3, " QM_FAILING_BUNDLE ")\n");
    r = run({"--version", "--plugin", QM_EMPTY_BUNDLE});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "quillmere-render: " QM_EMPTY_BUNDLE ": has no audio effect class\n");
}

// Without --plugin, --plugin-format names the standard whose places are looked
// in (the build tree's plug-ins, beside the tool, come first), in any case, for
// every command; --format is its name of old, which the help leaves out.
TEST_F(RenderSettings, PluginFormatNamesTheStandardWhosePlacesAreLookedIn)
{
    const std::string built = fs::canonical(QM_RENDER_TOOL).parent_path().parent_path().string();
    const std::string about = "plug-in: Lumivarden notch filter example ";
    struct Case {
        std::vector<std::string> given;
        std::string plugin;  // the line --version names it in
    };
    std::vector<Case> cases = {
        {{"--plugin-format", "vst3"}, about + QM_VERSION " by Corvanel (VST3, " + built + "/quillmere.vst3)"},
        {{"--plugin-format", "CLAP"}, about + QM_VERSION " by Corvanel (CLAP, " + built + "/quillmere.clap)"},
        {{"--format", "clap"}, about + QM_VERSION " by Corvanel (CLAP, " + built + "/quillmere.clap)"},
    };
#ifdef QM_LV2_BUNDLE
    cases.push_back({{"--plugin-format", "lv2"}, about + "by Corvanel (LV2, " + built + "/quillmere.lv2)"});
    cases.push_back({{"--format=LV2"}, about + "by Corvanel (LV2, " + built + "/quillmere.lv2)"});
#endif
    for (const Case& c : cases) {
        std::vector<std::string> args{"--version"};
        args.insert(args.end(), c.given.begin(), c.given.end());
        const ToolRun r = run(args);
        ASSERT_EQ(r.status, 0) << c.given[0] << ": " << r.err;
        EXPECT_EQ(r.out, "quillmere-render " QM_VERSION "\n" + c.plugin + "\n") << c.given[0];
    }

    // Every command takes it, and the plug-in found is the one that runs.
    const std::vector<float> samples = monoNoise("in.wav", 4800);
    for (const char* format : {"vst3", "clap", "lv2"}) {
#ifndef QM_LV2_BUNDLE
        if (std::string(format) == "lv2")
            continue;
#endif
        const ToolRun filtered = run({"in.wav", "-o", "out.wav", "--set", "Cutoff=50,Q=10", "--plugin-format", format});
        ASSERT_EQ(filtered.status, 0) << format << ": " << filtered.err;
        EXPECT_TRUE(sameBits(engineOutput(samples, applied(0, 50.0), applied(1, 10.0)), readAudio(at("out.wav")).samples))
            << format;
        const ToolRun params = run({"params", "--plugin-format", format});
        ASSERT_EQ(params.status, 0) << format << ": " << params.err;
        EXPECT_TRUE(contains(params.out, "/quillmere." + std::string(format) + ")\n")) << params.out;
        const ToolRun measured = run({"response", "--plugin-format", format, "--notch", "50", "--set", "Q=10", "-o", "r.csv"});
        ASSERT_EQ(measured.status, 0) << format << ": " << measured.err;
        EXPECT_TRUE(contains(measured.out, "(Cutoff=50.009247 Hz for the notch at 50 Hz)")) << measured.out;
    }

    const std::string members = " not in {vst3,clap,lv2}\n";
    const Case refusals[] = {
        {{"--plugin-format", "au"}, "quillmere-render: --plugin-format: au" + members},
        {{"--format", "vst2"}, "quillmere-render: --plugin-format: vst2" + members},
        {{"--format", "clap", "--plugin-format", "lv2"}, "quillmere-render: --plugin-format: At Most 1 required but received 2\n"},
    };
    for (const Case& c : refusals) {
        std::vector<std::string> args{"--version"};
        args.insert(args.end(), c.given.begin(), c.given.end());
        const ToolRun r = run(args);
        EXPECT_EQ(r.status, 2) << c.given[1];
        EXPECT_EQ(r.err, c.plugin) << c.given[1];
        EXPECT_EQ(r.out, "") << c.given[1];
    }
    for (const char* command : {"", "response", "params"}) {
        std::vector<std::string> args{"--help"};
        if (*command != '\0')
            args.insert(args.begin(), command);
        const ToolRun help = run(args);
        EXPECT_TRUE(contains(help.out, "  --plugin-format vst3|clap|lv2\n")) << command;
        EXPECT_FALSE(contains(help.out, " --format")) << command;
    }
}

// Every command's help ends with its own examples and exit statuses, and names
// the values its options take in words.
TEST_F(RenderSettings, EachCommandsHelpEndsWithItsExamplesAndExitStatuses)
{
    struct Help {
        std::string command;   // empty for filtering files
        std::string statuses;  // how its exit statuses begin
    };
    const Help helps[] = {
        {"", "Exit status: 0 when everything was done;"},
        {"response", "Exit status: 0 when the table (and the plot) was written;"},
        {"test-recording", "Exit status: 0 when the recording was written;"},
        {"params", "Exit status: 0 when the parameters were listed;"},
        {"hum", "Exit status: 0 when every file was read,"},
    };
    for (const Help& help : helps) {
        std::vector<std::string> args;
        if (!help.command.empty())
            args.push_back(help.command);
        args.push_back("--help");
        const std::string name = help.command.empty() ? "filtering" : help.command;
        const ToolRun r = run(args);
        ASSERT_EQ(r.status, 0) << name << ": " << r.err;
        const size_t examples = r.out.rfind("\nExamples:\n");
        const size_t statuses = r.out.rfind("\n" + help.statuses);
        ASSERT_NE(examples, std::string::npos) << name << ": " << r.out;
        ASSERT_NE(statuses, std::string::npos) << name << ": " << r.out;
        EXPECT_LT(examples, statuses) << name;
        EXPECT_EQ(r.out.find("\n\n", statuses + 1), std::string::npos) << name << ": the statuses end it";
        EXPECT_EQ(r.out.back(), '\n') << name;
        // Each example line is the command's own.
        std::istringstream lines(r.out.substr(examples, statuses - examples));
        int own = 0;
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind("  quillmere-render ", 0) != 0)
                continue;
            ++own;
            const std::string mine = "  quillmere-render " + help.command;
            if (!help.command.empty()) {
                EXPECT_TRUE(line == mine || line.rfind(mine + " ", 0) == 0) << name << ": " << line;
            }
        }
        EXPECT_GE(own, 2) << name;
        for (const char* typeNote : {":INT", ":FLOAT", ":POSITIVE", ":{", "in ["})
            EXPECT_EQ(r.out.find(typeNote), std::string::npos) << name << ": " << typeNote;
    }
    // One range of sample rates in every command that takes one.
    for (const char* rate : {"999", "1536001"}) {
        for (std::vector<std::string> args : {std::vector<std::string>{"response", "-o", "r.csv"},
                                              std::vector<std::string>{"test-recording", "-o", "t.wav"}}) {
            args.insert(args.end(), {"--rate", rate});
            const ToolRun r = run(args);
            EXPECT_EQ(r.status, 2) << args[0];
            EXPECT_EQ(r.err, std::string("quillmere-render: --rate: Value ") + rate + " not in range 1000 to 1536000\n")
                << args[0];
        }
    }
    EXPECT_EQ(files(), std::vector<std::string>{});
}

// ---------------------------------------------------------------------------
// The other formats through the same tool

// The notch is placed through any format's instances: the CLAP module's and
// the LV2 bundle's give the VST3 bundle's Cutoff and bits, their frequencies
// are refused at half the rate alike, and params lists each parameter as the
// format reports it (the CLAP module's values as its texts give them, the LV2
// controls by their port indices).
TEST_F(RenderRefusals, EveryFormatPlacesTheNotchAsTheVst3BundleDoes)
{
    struct Format {
        std::string plugin;
        std::string params;
    };
    std::vector<Format> formats = {
        {QM_CLAP_MODULE, "Lumivarden notch filter example " QM_VERSION " by Corvanel (CLAP, " QM_CLAP_MODULE ")\n"
                         "ID                       Title   Unit  Range        Default  Steps\n"
                         "1784049613 (0x6a566fcd)  Cutoff  Hz    20 to 20000  1000     continuous\n"
                         "113 (0x71)               Q             0.5 to 10    0.5      continuous\n"},
    };
#ifdef QM_LV2_BUNDLE
    formats.push_back({QM_LV2_BUNDLE, "Lumivarden notch filter example by Corvanel (LV2, " QM_LV2_BUNDLE ")\n"
                                      "ID       Title   Unit  Range        Default  Steps\n"
                                      "2 (0x2)  Cutoff  Hz    20 to 20000  1000     continuous\n"
                                      "3 (0x3)  Q             0.5 to 10    0.5      continuous\n"});
#endif
    const std::vector<float> samples = noise(12000, 7);
    writeAudio(at("low.wav"), SF_FORMAT_WAV | SF_FORMAT_FLOAT, 8000, 1, samples);
    const std::vector<std::string> notches{"--set", "Q=10", "--stage", "notch=60", "--stage", "notch=120"};
    for (const Format& format : formats) {
        SCOPED_TRACE(format.plugin);
        for (int sampleRate : {44100, 96000}) {
            writeAudio(at("in.wav"), SF_FORMAT_WAV | SF_FORMAT_FLOAT, sampleRate, 1, samples);
            std::vector<std::string> vst3{"in.wav", "-o", "vst3.wav"}, other{"in.wav", "-o", "other.wav", "--plugin", format.plugin};
            vst3.insert(vst3.end(), notches.begin(), notches.end());
            other.insert(other.end(), notches.begin(), notches.end());
            const ToolRun throughVst3 = run(vst3), throughOther = run(other);
            ASSERT_EQ(throughVst3.status, 0) << throughVst3.err;
            ASSERT_EQ(throughOther.status, 0) << throughOther.err;
            EXPECT_EQ(placedCutoffs(throughOther.out), placedCutoffs(throughVst3.out)) << throughOther.out;
            EXPECT_EQ(placedCutoffs(throughOther.out).size(), 2u) << throughOther.out;
            EXPECT_TRUE(sameBits(readAudio(at("vst3.wav")).samples, readAudio(at("other.wav")).samples)) << sampleRate;
            fs::remove(at("vst3.wav"));
            fs::remove(at("other.wav"));
        }
        fs::remove(at("in.wav"));
        expectRefusals({
            {"set at half", {"low.wav", "-o", "out.wav", "--plugin", format.plugin, "--set", "Cutoff=4000"},
             "low.wav: --set Cutoff=4000: 4000 Hz is at or above half the sample rate of 8000 Hz", 2},
            {"a notch there", {"low.wav", "-o", "out.wav", "--plugin", format.plugin, "--notch", "4500"},
             "low.wav: --notch 4500: 4500 Hz is at or above half the sample rate of 8000 Hz", 2},
        });
        const ToolRun r = run({"params", "--plugin", format.plugin});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, format.params);
    }
}

}  // namespace
