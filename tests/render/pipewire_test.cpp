// quillmere-render pipewire: the fragment it writes (the plug-in and its ports
// named as lilv, PipeWire's LV2 host, reads them from the built bundle; each
// Cutoff where --notch places it; the sides and the names given), its refusals,
// and --install and --uninstall in a configuration folder of the test's own.
// tests/pipewire loads the fragment into a real PipeWire.
#include <map>
#include <regex>

#include "host/lv2_module.h"
#include "render_fixture.h"

namespace fs = std::filesystem;

namespace {

const std::string bundle = QM_LV2_BUNDLE;

// What a fragment says, as far as the tests look: each notch node's plug-in,
// ports and controls, the graph's ends and links, and the two sides' blocks.
struct Node {
    std::string name, plugin;
    std::map<std::string, std::string> controls;
};

std::vector<Node> nodesOf(const std::string& fragment)
{
    static const std::regex node(R"re(\{ type = lv2 name = (\S+) plugin = "([^"]*)"\s+control = \{ ([^}]*) \} \})re");
    static const std::regex control(R"((\w+) = (\S+))");
    std::vector<Node> nodes;
    for (std::sregex_iterator n(fragment.begin(), fragment.end(), node), end; n != end; ++n) {
        Node found{(*n)[1], (*n)[2], {}};
        const std::string controls = (*n)[3];
        for (std::sregex_iterator c(controls.begin(), controls.end(), control); c != end; ++c)
            found.controls[(*c)[1]] = (*c)[2];
        nodes.push_back(found);
    }
    return nodes;
}

// The block "name = { ... }" of a fragment (the sides' have no braces inside).
std::string blockOf(const std::string& fragment, const std::string& name)
{
    const size_t start = fragment.find(name + " = {");
    return start == std::string::npos ? "" : fragment.substr(start, fragment.find('}', start) - start + 1);
}

std::string lineOf(const std::string& fragment, const std::string& key)
{
    std::smatch found;
    return std::regex_search(fragment, found, std::regex(key + R"( *= ([^\n]*))")) ? found[1].str() : "";
}

class RenderPipewire : public ToolTest {
protected:
    ToolRun pipewire(std::vector<std::string> args, RunLimits limits = {}) const
    {
        args.insert(args.begin(), {"pipewire", "--plugin", bundle});
        const auto own = environment();
        limits.environment.insert(limits.environment.begin(), own.begin(), own.end());
        return run(args, limits);
    }
    // --install's folder of fragments, under the test's directory; PipeWire's
    // LV2 host finds the bundle under test (no note about it).
    std::vector<std::pair<std::string, std::string>> environment() const
    {
        return {{"XDG_CONFIG_HOME", at("config")}, {"HOME", at("home")}, {"LV2_PATH", fs::path(bundle).parent_path()}};
    }
    std::string folder() const { return at("config/pipewire/pipewire.conf.d"); }
    // The Cutoffs that filtering a file of noise at rate places for the
    // notches of the options, as its closing line tells them.
    std::vector<std::string> placedByFiltering(const std::vector<std::string>& notches, int fileRate) const
    {
        writeAudio(at("noise.wav"), SF_FORMAT_WAV | SF_FORMAT_FLOAT, fileRate, 1, noise(fileRate / 10, 3));
        std::vector<std::string> args = {"--plugin", bundle, "noise.wav", "-o", "out.wav"};
        args.insert(args.end(), notches.begin(), notches.end());
        const ToolRun r = run(args);
        EXPECT_EQ(r.status, 0) << r.err;
        static const std::regex placed(R"(Cutoff=(\S+) Hz for the notch at)");
        std::vector<std::string> cutoffs;
        for (std::sregex_iterator p(r.out.begin(), r.out.end(), placed), end; p != end; ++p)
            cutoffs.push_back((*p)[1]);
        return cutoffs;
    }
};

// The plug-in's URI and its ports' symbols, as lilv reads them from the
// bundle.
TEST_F(RenderPipewire, NamesThePluginAndItsPortsAsTheBundleDoes)
{
    Lv2Module module;
    std::string error;
    ASSERT_TRUE(lv2ModuleOpen(module, bundle, error)) << error;
    auto symbolOf = [&](uint32_t index) {
        return std::string(lilv_node_as_string(
            lilv_port_get_symbol(module.plugin, lilv_plugin_get_port_by_index(module.plugin, index))));
    };
    const std::string in = symbolOf(module.audioInput), out = symbolOf(module.audioOutput);
    std::vector<std::string> controls;
    for (const Lv2ControlPort& port : module.controls)
        controls.push_back(port.symbol);
    const std::string uri = module.uri;
    const std::string cutoff = lv2ControlNamed(module, "cutoff") ? "cutoff" : "";
    lv2ModuleClose(module);

    const ToolRun r = pipewire({"--notch", "50,100"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<Node> nodes = nodesOf(r.out);
    ASSERT_EQ(nodes.size(), 2u) << r.out;
    for (const Node& node : nodes) {
        EXPECT_EQ(node.plugin, uri);
        std::vector<std::string> keys;
        for (const auto& [key, value] : node.controls)
            keys.push_back(key);
        std::sort(controls.begin(), controls.end());
        EXPECT_EQ(keys, controls) << "the controls of " << node.name;
    }
    EXPECT_EQ(lineOf(r.out, "inputs "), "[ \"notch1:" + in + "\" ]");
    EXPECT_EQ(lineOf(r.out, "outputs"), "[ \"notch2:" + out + "\" ]");
    EXPECT_TRUE(contains(r.out, "{ output = \"notch1:" + out + "\" input = \"notch2:" + in + "\" }")) << r.out;
    EXPECT_EQ(cutoff, "cutoff");
}

// What a user's PipeWire relies on: the file is the command's (its marker),
// a plug-in that cannot be loaded does not take PipeWire down, and the
// microphone's side opens the microphone only while something records.
TEST_F(RenderPipewire, IsAMarkedFilterChainThatMayFail)
{
    const ToolRun r = pipewire({"--hum", "50"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.rfind("# Written by quillmere-render pipewire", 0), 0u) << r.out;
    EXPECT_TRUE(contains(r.out, "{ name = libpipewire-module-filter-chain\n        flags = [ nofail ]")) << r.out;
    EXPECT_EQ(lineOf(blockOf(r.out, "capture.props"), "node.passive"), "true");
    EXPECT_EQ(r.err, "");
}

// Each Cutoff is the one filtering a file at that rate places: --hum and its
// harmonics, a list, at the default rate and at others, placed on any of the
// plug-in's formats.
TEST_F(RenderPipewire, PlacesEachCutoffAsNotchDoesAtTheRate)
{
    struct Case {
        std::vector<std::string> notches;  // as both commands take them
        std::vector<std::string> rate;     // the pipewire command's
        int fileRate;
        const char* format;
    };
    const Case cases[] = {
        {{"--hum", "50", "--harmonics", "4"}, {}, 48000, "lv2"},
        {{"--hum", "49.93", "--harmonics", "3"}, {}, 48000, "vst3"},
        {{"--notch", "60,120,180,1000"}, {"--rate", "44100"}, 44100, "clap"},
        {{"--hum", "59.97", "--harmonics", "2"}, {"--rate", "96000"}, 96000, "lv2"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.notches;
        args.insert(args.end(), c.rate.begin(), c.rate.end());
        args.insert(args.begin(), {"pipewire", "--plugin-format", c.format});
        const ToolRun r = run(args);
        ASSERT_EQ(r.status, 0) << r.err;
        std::vector<std::string> cutoffs, qs;
        for (const Node& node : nodesOf(r.out))
            cutoffs.push_back(node.controls.at("cutoff")), qs.push_back(node.controls.at("q"));
        EXPECT_EQ(cutoffs, placedByFiltering(c.notches, c.fileRate)) << c.notches[1] << " " << c.format;
        EXPECT_EQ(qs, std::vector<std::string>(cutoffs.size(), "10"));
        EXPECT_EQ(lineOf(r.out, "audio.rate"), std::to_string(c.fileRate));
    }
}

TEST_F(RenderPipewire, TakesTheQAskedForInItsRange)
{
    ToolRun r = pipewire({"--hum", "50", "--harmonics", "1", "--q", "4.5"});
    ASSERT_EQ(r.status, 0) << r.err;
    for (const Node& node : nodesOf(r.out))
        EXPECT_EQ(node.controls.at("q"), "4.5");
    for (const char* q : {"0.4", "10.5"}) {
        r = pipewire({"--hum", "50", "--q", q});
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(toolLines(r.err).size(), 1u) << r.err;
        EXPECT_TRUE(contains(r.err, "--q")) << r.err;
        EXPECT_EQ(r.out, "");
    }
}

// --hum auto FILE: the hum the finder tells of in a recording of the room, up
// to --harmonics above the fundamental, placed at the chain's rate (not the
// recording's).
TEST_F(RenderPipewire, FindsTheHumOfARecordingOfTheRoom)
{
    ASSERT_EQ(run({"test-recording", "-o", "room.wav", "--hum", "49.93", "--harmonics", "3", "--seconds", "4",
                   "--rate", "44100"})
                  .status,
              0);
    const ToolRun r = pipewire({"--hum", "auto", "room.wav"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> cutoffs;
    for (const Node& node : nodesOf(r.out))
        cutoffs.push_back(node.controls.at("cutoff"));
    EXPECT_EQ(cutoffs, placedByFiltering({"--notch", "49.93,99.86,149.79,199.72"}, 48000));
    EXPECT_EQ(nodesOf(pipewire({"--hum", "auto", "room.wav", "--harmonics", "1"}).out).size(), 2u);

    writeAudio(at("quiet.wav"), SF_FORMAT_WAV | SF_FORMAT_FLOAT, rate, 1, noise(2 * rate, 5));
    const ToolRun none = pipewire({"--hum", "auto", "quiet.wav"});
    EXPECT_EQ(none.status, 2);
    EXPECT_EQ(toolLines(none.err), std::vector<std::string>{"quillmere-render: quiet.wav: --hum auto finds no hum "
                                                            "in it to remove (`quillmere-render hum` tells what it "
                                                            "finds)"});
}

// The microphone followed, or the output played into, and the names given:
// each where PipeWire reads it, quoted as its configuration quotes.
TEST_F(RenderPipewire, FollowsTheDeviceAndNamesTheSide)
{
    struct Case {
        std::vector<std::string> args;
        const char* applications;  // the props of the side applications see
        const char* mediaClass;
        const char* device;        // the props of the side that follows a device
        const char* target;        // its target.object, "" for none
        const char* name;          // node.description
        const char* nodeName;
        const char* positions;
    };
    const Case cases[] = {
        {{}, "playback.props", "Audio/Source", "capture.props", "", "\"Hum-free microphone\"",
         "\"quillmere.hum-free-microphone\"", "[ MONO ]"},
        {{"--source", "alsa_input.usb-mic"}, "playback.props", "Audio/Source", "capture.props",
         "\"alsa_input.usb-mic\"", "\"Hum-free microphone\"", "\"quillmere.hum-free-microphone\"", "[ MONO ]"},
        {{"--sink"}, "capture.props", "Audio/Sink", "playback.props", "", "\"Hum-free output\"",
         "\"quillmere.hum-free-output\"", "[ FL FR ]"},
        {{"--sink", "alsa_output.pci", "--name", "Desk \"speakers\" \\ 2"}, "capture.props", "Audio/Sink",
         "playback.props", "\"alsa_output.pci\"", "\"Desk \\\"speakers\\\" \\\\ 2\"",
         "\"quillmere.desk-speakers-2\"", "[ FL FR ]"},
        {{"--name", "Mikrofon für Zoom"}, "playback.props", "Audio/Source", "capture.props", "",
         "\"Mikrofon für Zoom\"", "\"quillmere.mikrofon-für-zoom\"", "[ MONO ]"},
        // No dash at the end; a name of no letter or digit still names a node
        // of its own (a hash of it, the same every time), not "quillmere.".
        {{"--name", "Mic (desk)"}, "playback.props", "Audio/Source", "capture.props", "", "\"Mic (desk)\"",
         "\"quillmere.mic-desk\"", "[ MONO ]"},
        {{"--name", "***"}, "playback.props", "Audio/Source", "capture.props", "", "\"***\"",
         "\"quillmere.e22c13cd\"", "[ MONO ]"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--notch", "50,100"});
        const ToolRun r = pipewire(args);
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string applications = blockOf(r.out, c.applications), device = blockOf(r.out, c.device);
        SCOPED_TRACE(r.out);
        EXPECT_EQ(lineOf(applications, "media.class"), c.mediaClass);
        EXPECT_EQ(lineOf(applications, "node.name"), c.nodeName);
        EXPECT_EQ(lineOf(device, "target.object"), c.target);
        EXPECT_EQ(lineOf(device, "node.passive"), "true");
        EXPECT_EQ(lineOf(r.out, "node.description"), c.name);
        EXPECT_EQ(lineOf(r.out, "audio.position"), c.positions);
        // Each channel through a chain of its own.
        const size_t channels = std::string(c.positions) == "[ MONO ]" ? 1 : 2;
        EXPECT_EQ(nodesOf(r.out).size(), 2 * channels);
        EXPECT_EQ(lineOf(r.out, "audio.channels"), std::to_string(channels));
    }
}

// Each one line on stderr, status 2, nothing on stdout and no file.
TEST_F(RenderPipewire, RefusesWhatItCannotWrite)
{
    const std::string failing = QM_FAILING_BUNDLE;
    struct Case {
        std::vector<std::string> args;
        const char* said;
    };
    const Case cases[] = {
        {{}, "give the notches: --hum HZ (with --harmonics N), --hum auto FILE"},
        {{"--hum", "50", "--notch", "60"}, "--notch 60: gives the notches, and so does --hum 50"},
        {{"--notch", "50", "--harmonics", "2"}, "--harmonics 2: goes with --hum HZ"},
        {{"--hum", "50", "60"}, "--hum 50 60: takes one frequency"},
        {{"--hum", "50,60"}, "--hum 50,60: takes one frequency"},
        {{"--hum", "auto"}, "--hum auto: takes a recording of the room"},
        {{"--hum", "auto", "missing.wav"}, "missing.wav:"},
        {{"--notch", "5000", "--rate", "8000"}, "--notch 5000: 5000 Hz is at or above half the sample rate"},
        {{"--notch", "fifty"}, "--notch fifty:"},
        {{"--notch", "50", "--sink", "--source", "mic"}, "--source mic: names the microphone"},
        {{"--notch", "50", "--name", "two\nlines"}, "--name: holds a control character"},
        {{"--notch", "50", "--source", "a\tb"}, "--source: holds a control character"},
        {{"--notch", "50", "--plugin-format", "vst3", "--plugin", failing}, "is not quillmere's plug-in"},
        {{"--notch", "50", "--install", "--uninstall"}, "--install excludes --uninstall"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.begin(), "pipewire");
        if (std::find(args.begin(), args.end(), "--plugin") == args.end())
            args.insert(args.end(), {"--plugin", bundle});
        const ToolRun r = run(args, {.environment = environment()});
        EXPECT_EQ(r.status, 2) << c.said;
        const std::vector<std::string> lines = toolLines(r.err);
        EXPECT_EQ(lines.size(), 1u) << r.err;
        EXPECT_TRUE(contains(r.err, c.said)) << r.err;
        EXPECT_EQ(r.out, "") << c.said;
        EXPECT_FALSE(fs::exists(at("config"))) << c.said;
    }
}

// --install writes what standard output gets, making the folder, and tells
// how to restart PipeWire; again, it replaces its own file; --uninstall takes
// it away, and then finds nothing to take. The folder keeps every other file.
TEST_F(RenderPipewire, InstallsAndUninstallsItsOwnFragment)
{
    fs::create_directories(folder());
    std::ofstream(folder() + "/other.conf") << "context.properties = { }\n";
    const std::string file = folder() + "/quillmere-hum-free-microphone.conf";

    const ToolRun written = pipewire({"--hum", "50", "--install"});
    ASSERT_EQ(written.status, 0) << written.err;
    EXPECT_EQ(written.out, "quillmere-render: wrote " + file +
                               "\n\"Hum-free microphone\" appears once PipeWire has restarted:\n"
                               "    systemctl --user restart pipewire\n");
    EXPECT_EQ(written.err, "");
    EXPECT_EQ(bytesOf("config/pipewire/pipewire.conf.d/quillmere-hum-free-microphone.conf"),
              pipewire({"--hum", "50"}).out);

    const ToolRun again = pipewire({"--hum", "60", "--install"});
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(again.out.rfind("quillmere-render: replaced " + file + "\n", 0), 0u) << again.out;
    EXPECT_EQ(bytesOf("config/pipewire/pipewire.conf.d/quillmere-hum-free-microphone.conf"),
              pipewire({"--hum", "60"}).out);
    ASSERT_EQ(pipewire({"--sink", "--hum", "60", "--install"}).status, 0);

    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder()))
        names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"other.conf", "quillmere-hum-free-microphone.conf",
                                               "quillmere-hum-free-output.conf"}));

    const ToolRun removed = pipewire({"--uninstall"});
    ASSERT_EQ(removed.status, 0) << removed.err;
    EXPECT_EQ(removed.out, "quillmere-render: removed " + file +
                               "\n\"Hum-free microphone\" goes once PipeWire has restarted:\n"
                               "    systemctl --user restart pipewire\n");
    EXPECT_FALSE(fs::exists(file));
    EXPECT_TRUE(fs::exists(folder() + "/quillmere-hum-free-output.conf"));
    EXPECT_EQ(bytesOf("config/pipewire/pipewire.conf.d/other.conf"), "context.properties = { }\n");

    const ToolRun nothing = pipewire({"--uninstall"});
    EXPECT_EQ(nothing.status, 0);
    EXPECT_EQ(nothing.out, "quillmere-render: " + file + " is not there: nothing to remove\n");
}

// A file of that name that the command did not write stays as it is, byte for
// byte, whether asked to replace it or to remove it.
TEST_F(RenderPipewire, LeavesAFileItDidNotWrite)
{
    fs::create_directories(folder());
    const std::string own = "# my own microphone\ncontext.modules = [ ]\n";
    std::ofstream(folder() + "/quillmere-hum-free-microphone.conf") << own;
    for (const char* asked : {"--install", "--uninstall"}) {
        const ToolRun r = pipewire({"--hum", "50", asked});
        EXPECT_EQ(r.status, 2) << asked;
        ASSERT_EQ(toolLines(r.err).size(), 1u) << r.err;
        EXPECT_TRUE(contains(r.err, "quillmere-hum-free-microphone.conf: was not written by quillmere-render "
                                    "pipewire"))
            << r.err;
        EXPECT_EQ(bytesOf("config/pipewire/pipewire.conf.d/quillmere-hum-free-microphone.conf"), own) << asked;
    }
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder()))
        names.push_back(entry.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{"quillmere-hum-free-microphone.conf"}) << "no temporary file left";
}

// Where the folder is: XDG_CONFIG_HOME's, else HOME's .config; --name names
// the file; a bundle where PipeWire's LV2 host does not look is noted.
TEST_F(RenderPipewire, InstallsWhereTheUserConfigurationIs)
{
    RunLimits home;
    home.environment = {{"XDG_CONFIG_HOME", ""}, {"HOME", at("home")}};
    const ToolRun r = pipewire({"--hum", "50", "--name", "Desk microphone", "--install"}, home);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::is_regular_file(at("home/.config/pipewire/pipewire.conf.d/quillmere-desk-microphone.conf")))
        << r.out;
    EXPECT_FALSE(fs::exists(at("config")));

    RunLimits unseen;
    fs::create_directories(at("empty"));
    unseen.environment = {{"LV2_PATH", at("empty")}};
    const ToolRun noted = pipewire({"--hum", "50", "--install"}, unseen);
    ASSERT_EQ(noted.status, 0) << noted.err;
    EXPECT_EQ(toolLines(noted.err),
              std::vector<std::string>{"quillmere-render: note: PipeWire looks for LV2 plug-ins in " + at("empty") +
                                       ", and none of them holds quillmere.lv2: it starts without the Hum-free "
                                       "microphone until one does (scripts/install.sh puts it in ~/.lv2, the "
                                       "quillmere package in /usr/lib/lv2)"});
}

}  // namespace
