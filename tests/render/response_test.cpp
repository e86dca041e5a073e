// quillmere-render response as a user runs it: the table it writes, with each
// notch at its true depth and where the engine puts it; the plot in every format
// matplotlib writes, and what the status says when it cannot be drawn; and the
// spectrum of a file of any length in the memory of one window.
#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <future>
#include <map>
#include <sstream>

#include "render_fixture.h"

namespace fs = std::filesystem;

namespace {

using RenderResponse = RenderTool;

struct Table {
    std::vector<std::string> names;
    std::vector<std::vector<double>> columns;
};

Table tableOf(const std::string& path)
{
    Table table;
    std::ifstream file(path);
    std::string line;
    std::getline(file, line);
    for (size_t at = 0; at < line.size();) {  // names, some quoted
        std::string name;
        if (line[at] == '"') {
            const size_t end = line.find('"', at + 1);
            name = line.substr(at + 1, end - at - 1);
            at = end + 2;
        } else {
            const size_t end = std::min(line.find(',', at), line.size());
            name = line.substr(at, end - at);
            at = end + 1;
        }
        table.names.push_back(name);
    }
    table.columns.resize(table.names.size());
    while (std::getline(file, line)) {
        std::stringstream row(line);
        std::string value;
        for (size_t c = 0; std::getline(row, value, ','); ++c)
            table.columns[c].push_back(std::stod(value));
    }
    return table;
}

// The row of column whose value is least between lo and hi Hz.
size_t lowestRowBetween(const Table& table, size_t column, double lo, double hi)
{
    const std::vector<double>& hz = table.columns[0];
    size_t lowest = 0;
    double least = HUGE_VAL;
    for (size_t row = 0; row < hz.size(); ++row) {
        if (hz[row] >= lo && hz[row] <= hi && table.columns[column][row] < least) {
            least = table.columns[column][row];
            lowest = row;
        }
    }
    return lowest;
}

size_t rowNearest(const std::vector<double>& hz, double f)
{
    return static_cast<size_t>(
        std::min_element(hz.begin(), hz.end(), [f](double a, double b) { return std::fabs(a - f) < std::fabs(b - f); }) -
        hz.begin());
}

std::string fixed(double value, int decimals)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

TEST_F(RenderResponse, TheResponseAtQ10HasItsNotchAt996Point8HzAndIsFlatFarFromIt)
{
    const ToolRun r = run({"response", "--set", "Cutoff=1000", "--set", "Q=10", "--rate", "48000", "-o", "r.csv"});
    ASSERT_EQ(r.status, 0) << r.err;
    const Table table = tableOf(at("r.csv"));
    ASSERT_EQ(table.names, (std::vector<std::string>{"frequency_hz", "Cutoff=1000 Hz, Q=10 magnitude_db",
                                                     "Cutoff=1000 Hz, Q=10 phase_deg"}));
    const std::vector<double>& hz = table.columns[0];
    const std::vector<double>& db = table.columns[1];
    EXPECT_NEAR(hz.front(), 10.0, 0.2);
    EXPECT_EQ(hz.back(), 24000.0);
    // The table closes in on the notch down to its centre, which lies where the
    // engine's fast tangent puts it.
    const size_t lowest = static_cast<size_t>(std::min_element(db.begin(), db.end()) - db.begin());
    const double centre = engineNotchHz(applied(0, 1000.0), applied(1, 10.0), rate);
    EXPECT_NEAR(centre, 996.8, 0.05);
    EXPECT_NEAR(hz[lowest], centre, 1e-4) << "the notch at " << hz[lowest] << " Hz";
    EXPECT_LT(db[lowest], -100.0);
    EXPECT_EQ(r.out, "Cutoff=1000 Hz, Q=10: notch at " + fixed(hz[lowest], 4) + " Hz, " + fixed(db[lowest], 1) +
                         " dB\nwrote r.csv\n");
    for (double f : {20.0, 20000.0}) {
        const size_t nearest = rowNearest(hz, f);
        EXPECT_LE(std::fabs(db[nearest]), 0.01) << hz[nearest] << " Hz";
    }
}

TEST_F(RenderResponse, EachSetGroupIsACurveAndTheSpectraOfFilesGoBeside)
{
    ASSERT_EQ(run({"test-recording", "-o", "hum.wav", "--seconds", "2"}).status, 0);
    ToolRun r = run({"response", "--set", "Q=0.5", "--set", "Q=10", "--stage", "Cutoff=50",
                     "--stage", "Cutoff=100", "--spectrum", "hum.wav", "-o", "r.csv", "--plot", "r.png"});
    ASSERT_EQ(r.status, 0) << r.err;
    const Table table = tableOf(at("r.csv"));
    EXPECT_EQ(table.names, (std::vector<std::string>{
                               "frequency_hz",
                               "Cutoff=50 Hz + Cutoff=100 Hz (Q=0.5) magnitude_db",
                               "Cutoff=50 Hz + Cutoff=100 Hz (Q=0.5) phase_deg",
                               "Cutoff=50 Hz + Cutoff=100 Hz (Q=10) magnitude_db",
                               "Cutoff=50 Hz + Cutoff=100 Hz (Q=10) phase_deg",
                               "hum.wav level_db",
                           }));
    const std::string png = bytesOf("r.png");
    ASSERT_GT(png.size(), 8u);
    EXPECT_EQ(std::memcmp(png.data(), "\x89PNG\r\n\x1a\n", 8), 0);
}

// Two notches of Q 10 at 50 and 100 Hz are far narrower than the rows of the
// logarithmic axis (0.6 % apart), which alone would show a few tens of dB.
TEST_F(RenderResponse, NarrowNotchesAreToldAndDrawnAtTheirDepth)
{
    const ToolRun r = run({"response", "--set", "Q=10", "--stage", "Cutoff=50", "--stage", "Cutoff=100", "-o", "r.csv"});
    ASSERT_EQ(r.status, 0) << r.err;
    const Table table = tableOf(at("r.csv"));
    std::string told = "Cutoff=50 Hz + Cutoff=100 Hz (Q=10): notches at";
    for (float cutoff : {50.0f, 100.0f}) {
        const double centre = engineNotchHz(applied(0, cutoff), applied(1, 10.0), rate);
        const size_t lowest = lowestRowBetween(table, 1, centre - 1.0, centre + 1.0);
        EXPECT_NEAR(table.columns[0][lowest], centre, 1e-4) << cutoff;
        EXPECT_LT(table.columns[1][lowest], -90.0) << cutoff;
        told += std::string(cutoff == 50.0f ? " " : "; ") + fixed(table.columns[0][lowest], 4) + " Hz, " +
                fixed(table.columns[1][lowest], 1) + " dB";
    }
    EXPECT_EQ(r.out, told + "\nwrote r.csv\n");

    const ToolRun quiet = run({"response", "-q", "--set", "Q=10", "--stage", "Cutoff=50", "-o", "q.csv"});
    ASSERT_EQ(quiet.status, 0) << quiet.err;
    EXPECT_EQ(quiet.out, "");
    EXPECT_EQ(quiet.err, "");
}

// With --notch, the line tells beside the notch's centre and depth the drop at
// the frequency asked for, which is what a tone there drops: the centre lies a
// few tenths of a millihertz off, where the plug-in's values allow.
TEST_F(RenderResponse, ANotchsLineTellsTheDropAtTheFrequencyAskedFor)
{
    constexpr int sampleRate = 44100;
    const ToolRun r = run({"response", "--notch", "1000", "--rate", std::to_string(sampleRate), "-o", "r.csv"});
    ASSERT_EQ(r.status, 0) << r.err;
    const size_t at = r.out.find("; at 1000 Hz, ");
    ASSERT_NE(at, std::string::npos) << r.out;
    const double told = std::stod(r.out.substr(at + 14));
    const size_t cutoffAt = r.out.find("(Cutoff=");
    ASSERT_NE(cutoffAt, std::string::npos) << r.out;
    const float cutoff = applied(0, std::stod(r.out.substr(cutoffAt + 8)));

    std::vector<float> tone(2 * sampleRate);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = static_cast<float>(0.5 * std::sin(2.0 * M_PI * 1000.0 * static_cast<double>(i) / sampleRate));
    const std::vector<float> out = engineOutput(tone, cutoff, applied(1, 10.0), 512, {}, sampleRate);
    double in = 0.0, left = 0.0;
    for (size_t i = tone.size() / 2; i < tone.size(); ++i) {
        in += static_cast<double>(tone[i]) * tone[i];
        left += static_cast<double>(out[i]) * out[i];
    }
    EXPECT_NEAR(told, 10.0 * std::log10(left / in), 0.5) << r.out;
    EXPECT_LT(told, -95.0) << r.out;
    EXPECT_EQ(r.out.rfind("notch=1000 Hz: notch at ", 0), 0u) << r.out;
}

// Curve labels (and so the table's columns) give each value to the digits
// that tell two curves apart, and no more.
TEST_F(RenderResponse, CurveLabelsTellCurvesApart)
{
    const struct {
        std::vector<std::string> settings;
        std::vector<std::string> labels;
    } cases[] = {
        {{"--set", "Cutoff=1003.47705", "--set", "Cutoff=1003.47711"}, {"Cutoff=1003.477 Hz", "Cutoff=1003.4771 Hz"}},
        {{"--set", "Cutoff=1000", "--set", "Cutoff=2000"}, {"Cutoff=1000 Hz", "Cutoff=2000 Hz"}},
        {{"--set", "Cutoff=1234.5678", "--set", "Cutoff=1234.6"}, {"Cutoff=1234.57 Hz", "Cutoff=1234.6 Hz"}},
        {{"--set", "Cutoff=1234.5678,Q=2", "--set", "Cutoff=1234.5679,Q=2"},
         {"Cutoff=1234.5678 Hz, Q=2", "Cutoff=1234.5679 Hz, Q=2"}},
        {{"--stage", "Cutoff=100.00001", "--set", "Q=2", "--set", "Q=2.00000001"},
         {"Cutoff=100.00001 Hz (Q=2)", "Cutoff=100.00001 Hz (Q=2.00000001)"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args{"response", "-q", "-o", "r.csv"};
        args.insert(args.end(), c.settings.begin(), c.settings.end());
        const ToolRun r = run(args);
        ASSERT_EQ(r.status, 0) << r.err;
        std::vector<std::string> expected{"frequency_hz"};
        for (const std::string& label : c.labels) {
            expected.push_back(label + " magnitude_db");
            expected.push_back(label + " phase_deg");
        }
        EXPECT_EQ(tableOf(at("r.csv")).names, expected) << ::testing::PrintToString(c.settings);
    }
}

// ---------------------------------------------------------------------------
// The plot

// The formats the tool offers, from its refusal of one that matplotlib does not
// write.
std::vector<std::string> offeredFormats(const ToolRun& refusal)
{
    std::string list = refusal.err.substr(refusal.err.rfind(": ") + 2);
    std::replace(list.begin(), list.end(), ',', ' ');
    std::vector<std::string> formats;
    std::stringstream words(list);
    for (std::string word; words >> word;)
        formats.push_back(word);
    return formats;
}

// How each format's file begins; the raw ones are the figure's pixels, four
// bytes each (640 by 464 at 80 dpi).
bool looksLike(const std::string& format, const std::string& bytes)
{
    const std::map<std::string, std::string> magic = {
        {"png", "\x89PNG"}, {"svg", "<?xml"}, {"svgz", "\x1f\x8b"}, {"pdf", "%PDF"}, {"ps", "%!PS"},
        {"eps", "%!PS"}, {"jpg", "\xff\xd8\xff"}, {"jpeg", "\xff\xd8\xff"}, {"webp", "RIFF"},
        {"tif", "II*"}, {"tiff", "II*"}, {"pgf", "%%"},
    };
    if (format == "raw" || format == "rgba")
        return bytes.size() == 640u * 464u * 4u;
    const auto known = magic.find(format);
    if (known == magic.end())
        return !bytes.empty();
    return bytes.size() > known->second.size() && std::memcmp(bytes.data(), known->second.data(), known->second.size()) == 0;
}

TEST_F(RenderResponse, ThePlotIsDrawnInEveryFormatMatplotlibWritesAndNoOtherIsTried)
{
    const ToolRun refused = run({"response", "-o", "r.csv", "--plot", "r.bogus"});
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.err.rfind("quillmere-render: r.bogus: matplotlib writes no 'bogus' files; give the plot one of "
                                "these extensions: ", 0),
              0u)
        << refused.err;
    EXPECT_EQ(files(), std::vector<std::string>{}) << "refused before anything was written";

    std::vector<std::string> formats = offeredFormats(refused);
    for (const char* expected : {"png", "svg", "pdf", "jpg", "eps"})
        EXPECT_NE(std::find(formats.begin(), formats.end(), expected), formats.end()) << expected;
    formats.push_back("PNG");  // the extension in any case
    std::vector<std::future<ToolRun>> runs;
    for (const std::string& format : formats) {
        fs::create_directory(at(format));
        runs.push_back(std::async(std::launch::async, [this, format] {
            return runTool({"response", "-o", "r.csv", "--plot", "plot." + format}, at(format));
        }));
    }
    for (size_t i = 0; i < formats.size(); ++i) {
        const ToolRun r = runs[i].get();
        const std::string& format = formats[i];
        EXPECT_EQ(r.status, 0) << format << ": " << r.err;
        EXPECT_NE(r.out.find("wrote r.csv and plot." + format + "\n"), std::string::npos) << format << ": " << r.out;
        EXPECT_TRUE(looksLike(format == "PNG" ? "png" : format, bytesOf(format + "/plot." + format))) << format;
        EXPECT_EQ(std::distance(fs::directory_iterator(at(format)), fs::directory_iterator()), 2) << format;
    }
}

// A stand-in matplotlib, first on python's path: one that is not there, and
// one that offers PNG and then fails to draw.
void writeStandIn(const std::string& dir, bool importable)
{
    fs::create_directories(dir + "/matplotlib");
    std::ofstream(dir + "/matplotlib/__init__.py")
        << (importable ? "rcParams = {'pgf.texsystem': 'no-such-tex'}\ndef use(backend):\n    pass\n"
                       : "raise ImportError('not installed')\n");
    std::ofstream(dir + "/matplotlib/pyplot.py")
        << "class Canvas:\n    def get_supported_filetypes(self):\n        return {'png': 'Portable Network Graphics'}\n"
           "class Figure:\n    canvas = Canvas()\n"
           "def figure():\n    return Figure()\n"
           "def subplots(*args, **kwargs):\n    raise RuntimeError('the disk is on fire')\n";
}

TEST_F(RenderResponse, TheStatusSaysWhetherTheTableOrNothingWasWrittenWhenThePlotCannotBeDrawn)
{
    writeStandIn(at("missing"), false);
    writeStandIn(at("failing"), true);
    const std::vector<std::string> before = files();

    ToolRun r = run({"response", "-o", "r.csv", "--plot", "r.png"}, {.environment = {{"PYTHONPATH", at("missing")}}});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "quillmere-render: r.png: drawing it needs matplotlib (Debian: python3-matplotlib)\n");
    EXPECT_EQ(files(), before) << "nothing measured, nothing written";

    r = run({"response", "-o", "r.csv", "--plot", "r.png"}, {.environment = {{"PYTHONPATH", at("failing")}}});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "quillmere-render: r.png: matplotlib could not draw it: RuntimeError: the disk is on fire; the "
                     "table r.csv is written\n");
    std::vector<std::string> after = before;
    after.push_back("r.csv");
    std::sort(after.begin(), after.end());
    EXPECT_EQ(files(), after) << "the table, and no plot nor its temporary file";
}

// ---------------------------------------------------------------------------
// The spectrum

// A full-scale sine has the level 0 dB; a sine of amplitude 0.1 in one channel
// of two, -20 dB less half the power: -23.01 dB. 1000 Hz is a bin of the
// one-second window at 8 kHz, so the level is the sine's own; the file's length
// is no whole number of windows.
TEST_F(RenderResponse, TheSpectrumIsTheLevelAveragedOverWindowsAndChannels)
{
    constexpr int lowRate = 8000;
    std::vector<float> stereo;
    for (int i = 0; i < lowRate * 33 / 10; ++i) {
        stereo.push_back(static_cast<float>(0.1 * std::sin(2.0 * M_PI * 1000.0 * i / lowRate)));
        stereo.push_back(0.0f);
    }
    writeAudio(at("tone.wav"), SF_FORMAT_WAV | SF_FORMAT_FLOAT, lowRate, 2, stereo);
    const ToolRun r = run({"response", "--spectrum", "tone.wav", "-o", "r.csv", "-q"});
    ASSERT_EQ(r.status, 0) << r.err;
    const Table table = tableOf(at("r.csv"));
    ASSERT_EQ(table.names.back(), "tone.wav level_db");
    const std::vector<double>& hz = table.columns[0];
    EXPECT_EQ(hz.back(), 4000.0) << "the rate is the file's";
    EXPECT_NEAR(table.columns.back()[rowNearest(hz, 1000.0)], -23.01, 0.01);
    EXPECT_LT(table.columns.back()[rowNearest(hz, 2000.0)], -100.0);
}

// A spectrum file that is a pipe (/dev/fd/3, or standard input) is read once:
// where it gives the rate, that is read from the file as opened for its
// spectrum. Its level is the same file's as named.
TEST_F(RenderResponse, ASpectrumThroughAPipeIsReadOnce)
{
    ASSERT_EQ(run({"test-recording", "-o", "hum.wav", "--seconds", "2", "--rate", "8000"}).status, 0);
    ASSERT_EQ(run({"response", "--spectrum", "hum.wav", "-o", "named.csv", "-q"}).status, 0);
    const Table named = tableOf(at("named.csv"));
    const RunLimits throughFd3{.fd3From = "hum.wav"}, throughStdin{.stdinFrom = "hum.wav"};
    const struct {
        const char* what;
        std::vector<std::string> spectra;
        const RunLimits& pipe;
        const char* column;
    } cases[] = {
        {"giving the rate", {"--spectrum", "/dev/fd/3"}, throughFd3, "3 level_db"},
        {"at --rate", {"--rate", "8000", "--spectrum", "/dev/fd/3"}, throughFd3, "3 level_db"},
        {"after a named file", {"--spectrum", "hum.wav", "--spectrum", "/dev/fd/3"}, throughFd3, "3 level_db"},
        {"standard input giving the rate", {"--spectrum", "-"}, throughStdin, "- level_db"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args{"response", "-o", "piped.csv", "-q"};
        args.insert(args.end(), c.spectra.begin(), c.spectra.end());
        const ToolRun r = run(args, c.pipe);
        ASSERT_EQ(r.status, 0) << c.what << ": " << r.err;
        const Table piped = tableOf(at("piped.csv"));
        EXPECT_EQ(piped.names.back(), c.column) << c.what;
        EXPECT_EQ(piped.columns.front(), named.columns.front()) << c.what;
        EXPECT_EQ(piped.columns.back(), named.columns.back()) << c.what;
    }
}

// A silent WAV of two hours at 8 kHz, 230 MB of samples, as a sparse file: its
// header and then nothing written.
void writeLongSilence(const std::string& path, int sampleRate, uint32_t frames)
{
    const uint32_t dataBytes = frames * 4;
    auto put32 = [](std::string& s, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            s += static_cast<char>((v >> (8 * i)) & 0xff);
    };
    auto put16 = [](std::string& s, uint16_t v) {
        s += static_cast<char>(v & 0xff);
        s += static_cast<char>(v >> 8);
    };
    std::string header = "RIFF";
    put32(header, 36 + dataBytes);
    header += "WAVEfmt ";
    put32(header, 16);
    put16(header, 3);  // IEEE float
    put16(header, 1);
    put32(header, static_cast<uint32_t>(sampleRate));
    put32(header, static_cast<uint32_t>(sampleRate) * 4);
    put16(header, 4);
    put16(header, 32);
    header += "data";
    put32(header, dataBytes);
    std::ofstream(path, std::ios::binary) << header;
    ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(header.size() + dataBytes)), 0);
}

// Memory is compared, not time: the peak resident set of the tool on two hours
// stays within a little of what it takes on one second.
TEST_F(RenderResponse, TheSpectrumOfALongFileIsReadInTheMemoryOfOneWindow)
{
    constexpr int lowRate = 8000;
    writeLongSilence(at("second.wav"), lowRate, lowRate);
    writeLongSilence(at("hours.wav"), lowRate, 2 * 3600 * lowRate);
    const ToolRun shortRun = run({"response", "--spectrum", "second.wav", "-o", "short.csv", "-q"});
    ASSERT_EQ(shortRun.status, 0) << shortRun.err;
    const ToolRun longRun = run({"response", "--spectrum", "hours.wav", "-o", "long.csv", "-q"});
    ASSERT_EQ(longRun.status, 0) << longRun.err;
    EXPECT_LT(longRun.peakKilobytes, shortRun.peakKilobytes + 64 * 1024)
        << "one second: " << shortRun.peakKilobytes << " kB, two hours: " << longRun.peakKilobytes << " kB";
    const Table table = tableOf(at("long.csv"));
    for (double level : table.columns.back())
        ASSERT_EQ(level, -300.0) << "silence";
}

}  // namespace
