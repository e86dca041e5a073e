// The host library's LV2 side, through Debian's lilv: the built bundle opened as
// a host opens it, its ports as the Turtle describes them, bundles it must
// refuse, and a parameter script at block edges that gives the same bits
// through the LV2 bundle as through the VST3 one.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/effect.h"
#include "host/host_context.h"
#include "host/lv2_instance.h"
#include "host/lv2_module.h"
#include "host/plugin_instance.h"
#include "host/plugin_module.h"
#include "support/fingerprint.h"
#include "support/loaded_module.h"
#include "support/param_ids.h"

namespace fs = std::filesystem;

namespace {

constexpr double sampleRate = 48000.0;

class HostLv2Module : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(lv2ModuleOpen(module, builtLv2BundlePath(), error)) << error; }
    void TearDown() override { lv2ModuleClose(module); }
    Lv2Module module;
    std::string error;
};

// Saved sessions and automation refer to the URI and the symbols, so the test
// writes them out.
TEST_F(HostLv2Module, TheBundleDescribesTheMonoNotch)
{
    EXPECT_EQ(module.uri, "https://corvanel.example/plugins/quillmere");
    EXPECT_EQ(module.name, "Lumivarden notch filter example");
    EXPECT_EQ(module.author, "Corvanel");
    EXPECT_EQ(module.portCount, 4u);
    EXPECT_EQ(module.audioInput, 0u);
    EXPECT_EQ(module.audioOutput, 1u);
    EXPECT_TRUE(module.controlOutputs.empty());

    struct {
        uint32_t index;
        const char *symbol, *name, *unit;
        float minimum, maximum, defaultValue;
        bool logarithmic;
    } const expected[] = {
        {2, "cutoff", "Cutoff", "http://lv2plug.in/ns/extensions/units#hz", 20.0f, 20000.0f, 1000.0f, true},
        {3, "q", "Q", "", 0.5f, 10.0f, 0.5f, false},
    };
    ASSERT_EQ(module.controls.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const auto& want = expected[i];
        const Lv2ControlPort& port = module.controls[i];
        SCOPED_TRACE(want.symbol);
        EXPECT_EQ(port.index, want.index);
        EXPECT_EQ(port.symbol, want.symbol);
        EXPECT_EQ(port.name, want.name);
        EXPECT_EQ(port.unit, want.unit);
        EXPECT_EQ(port.minimum, want.minimum);
        EXPECT_EQ(port.maximum, want.maximum);
        EXPECT_EQ(port.defaultValue, want.defaultValue);
        EXPECT_EQ(port.logarithmic, want.logarithmic);
        EXPECT_EQ(lv2ControlNamed(module, want.symbol), &port);
    }
    EXPECT_EQ(lv2ControlNamed(module, "Cutoff"), nullptr) << "symbols are matched exactly";
}

// ---------------------------------------------------------------------------
// Bundles a host must refuse, each with one line that says why.

// A bundle directory of its own, with the Turtle files given, removed at the end.
struct StandInBundle {
    fs::path dir;
    explicit StandInBundle(const std::vector<std::pair<std::string, std::string>>& files)
    {
        dir = fs::temp_directory_path() / ("qm-lv2-" + std::to_string(std::rand()) + ".lv2");
        fs::create_directories(dir);
        for (const auto& [name, text] : files)
            std::ofstream(dir / name) << text;
    }
    ~StandInBundle() { fs::remove_all(dir); }
};

constexpr const char* prefixes =
    "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
    "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
    "@prefix doap: <http://usefulinc.com/ns/doap#> .\n";
constexpr const char* manifest =
    "<urn:qm:test> a lv2:Plugin ; lv2:binary <none.so> ; rdfs:seeAlso <plugin.ttl> .\n";

std::string audioPort(int index, const char* direction)
{
    return std::string("[ a lv2:AudioPort, lv2:") + direction + " ; lv2:index " + std::to_string(index) +
           " ; lv2:symbol \"a" + std::to_string(index) + "\" ; lv2:name \"A\" ]";
}

std::string pluginWith(const std::string& more, const std::string& ports)
{
    return std::string(prefixes) + "<urn:qm:test> a lv2:Plugin ; doap:name \"Test\" ; " + more +
           " lv2:port " + ports + " .\n";
}

TEST(HostLv2ModuleRefuses, WhatAMonoEffectHostCannotRun)
{
    const std::string mono = audioPort(0, "InputPort") + " , " + audioPort(1, "OutputPort");
    struct {
        const char* name;
        std::vector<std::pair<std::string, std::string>> files;
        const char* reason;
    } const cases[] = {
        {"a directory without a manifest", {{"plugin.ttl", pluginWith("", mono)}}, "it has no manifest.ttl"},
        {"a manifest that names no plug-in", {{"manifest.ttl", prefixes}}, "describes no LV2 plug-in"},
        {"a plug-in that needs a feature",
         {{"manifest.ttl", std::string(prefixes) + manifest},
          {"plugin.ttl", pluginWith("lv2:requiredFeature <urn:qm:test:feature> ;", mono)}},
         "needs features this host does not provide: urn:qm:test:feature"},
        {"a stereo plug-in",
         {{"manifest.ttl", std::string(prefixes) + manifest},
          {"plugin.ttl", pluginWith("", mono + " , " + audioPort(2, "InputPort") + " , " +
                                            audioPort(3, "OutputPort"))}},
         "not a mono effect: it has 2 audio inputs and 2 audio outputs"},
        {"a port of another kind",
         {{"manifest.ttl", std::string(prefixes) + manifest},
          {"plugin.ttl", pluginWith("", mono + " , [ a lv2:CVPort, lv2:InputPort ; lv2:index 2 ; "
                                                "lv2:symbol \"cv\" ; lv2:name \"CV\" ]")}},
         "port cv is neither an audio nor a control port"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StandInBundle bundle(c.files);
        Lv2Module module;
        std::string error;
        EXPECT_FALSE(lv2ModuleOpen(module, bundle.dir.string(), error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_EQ(module.world, nullptr) << "nothing stays open";
    }
    Lv2Module module;
    std::string error;
    EXPECT_FALSE(lv2ModuleOpen(module, "/nonexistent/quillmere.lv2", error));
    EXPECT_EQ(error, "not an LV2 bundle: no such directory");
}

// ---------------------------------------------------------------------------
// The same script through both bundles.

// Both formats' instances, made and started as hosts start them: the values of
// the first block set before the activation, so that both start settled.
class HostLv2BesideVst3 : public HostLv2Module {
protected:
    void SetUp() override
    {
        HostLv2Module::SetUp();
        ASSERT_TRUE(pluginModuleOpen(vst3Module, builtModulePath(), error)) << error;
        TUID cid{};
        ASSERT_TRUE(pluginModuleFindClass(vst3Module, "Audio Module Class", "Fx", cid));
        hostContextInit(context);
        ASSERT_TRUE(instanceCreate(vst3, vst3Module, cid, asUnknown(context), error)) << error;
        ASSERT_TRUE(instanceActivate(vst3, sampleRate, 512, kOffline, error)) << error;
        ASSERT_TRUE(lv2InstanceCreate(lv2, module, sampleRate, error)) << error;
    }
    void TearDown() override
    {
        lv2InstanceDestroy(lv2);
        instanceDestroy(vst3);
        pluginModuleClose(vst3Module);
        HostLv2Module::TearDown();
    }

    // The parameter flush and restart of a VST3 host, and the activation of an
    // LV2 one, after the first values are set.
    void startBoth()
    {
        ASSERT_EQ(instanceProcess(vst3, nullptr, nullptr, 0), kResultOk);
        instanceRestart(vst3);
        lv2InstanceActivate(lv2);
    }

    // One block through both; the outputs' fingerprints must agree.
    void compareBlock(uint32_t frames, uint32_t start)
    {
        std::vector<float> input(frames), vst3Output(frames), lv2Output(frames);
        for (uint32_t i = 0; i < frames; ++i)
            input[i] = static_cast<float>(((start + i) * 2654435761u) >> 8) * 0x1p-23f - 1.0f;
        ASSERT_EQ(instanceProcess(vst3, input.data(), vst3Output.data(), static_cast<int32>(frames)), kResultOk);
        lv2InstanceProcess(lv2, input.data(), lv2Output.data(), frames);
        ASSERT_EQ(fingerprint(lv2Output), fingerprint(vst3Output)) << "block from sample " << start;
    }

    const Lv2ControlPort& port(const char* symbol) { return *lv2ControlNamed(module, symbol); }
    IEditController* controller() { return vst3.controller; }

    PluginModule vst3Module;
    HostContext context;
    PluginInstance vst3;
    Lv2PluginInstance lv2;
};

// Plain values, as a user types them: the VST3 host has its controller make
// them normalised, the LV2 host writes them into the ports.
TEST_F(HostLv2BesideVst3, PlainValuesAtBlockEdgesGiveTheSameBits)
{
    struct {
        uint32_t frames;
        double cutoff, q;
    } const script[] = {
        {256, 60.0, 8.0},   {512, 60.0, 8.0},       {1, 2000.0, 0.5},  {333, 20.0, 10.0},
        {512, 20000.0, 0.5}, {100, 1234.5678, 3.3}, {0, 99.0, 9.0},    {512, 440.0, 1.7},
    };
    uint32_t start = 0;
    bool first = true;
    for (const auto& block : script) {
        const double cutoff = controller()->vtbl->plainParamToNormalized(controller(), cutoffId, block.cutoff);
        const double q = controller()->vtbl->plainParamToNormalized(controller(), qId, block.q);
        instanceSetParameter(vst3, cutoffId, cutoff);
        instanceSetParameter(vst3, qId, q);
        lv2InstanceSetControl(lv2, port("cutoff"), static_cast<float>(block.cutoff));
        lv2InstanceSetControl(lv2, port("q"), static_cast<float>(block.q));
        if (first)
            startBoth();
        first = false;
        compareBlock(block.frames, start);
        start += block.frames;
    }
}

// Normalised values, as automation lanes hold them, anywhere between 0 and 1:
// the LV2 host maps them onto the ports' ranges as a slider does, which is
// the VST3 plug-in's own mapping, so both reach the same floats.
TEST_F(HostLv2BesideVst3, NormalisedValuesAtBlockEdgesGiveTheSameBits)
{
    uint32_t start = 0;
    for (int block = 0; block < 24; ++block) {
        const double cutoff = block * 0.0434782608695652 + 0.000137;
        const double q = 1.0 - block * 0.0411 - 0.0003;
        instanceSetParameter(vst3, cutoffId, cutoff);
        instanceSetParameter(vst3, qId, q);
        lv2InstanceSetControl(lv2, port("cutoff"), static_cast<float>(lv2PlainOfPosition(port("cutoff"), cutoff)));
        lv2InstanceSetControl(lv2, port("q"), static_cast<float>(lv2PlainOfPosition(port("q"), q)));
        if (block == 0)
            startBoth();
        compareBlock(128, start);
        start += 128;
    }
}

// The slider mapping itself, beside the VST3 controller's: the same doubles,
// and back.
TEST_F(HostLv2BesideVst3, ThePositionMappingIsTheVst3Plugins)
{
    for (const char* symbol : {"cutoff", "q"}) {
        const ParamID id = symbol[0] == 'c' ? cutoffId : qId;
        for (double position : {0.0, 0.25, 0.5, 0.5663233347786729, 0.999, 1.0, 1.1, -0.1}) {
            SCOPED_TRACE(testing::Message() << symbol << " at " << position);
            const double plain = controller()->vtbl->normalizedParamToPlain(controller(), id, position);
            EXPECT_EQ(lv2PlainOfPosition(port(symbol), position), plain);
            EXPECT_EQ(lv2PositionOfPlain(port(symbol), plain),
                      controller()->vtbl->plainParamToNormalized(controller(), id, plain));
        }
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// The LV2 bundle behind the effect interface the render tool speaks.

namespace {

std::unique_ptr<Effect> openBuiltLv2Effect()
{
    std::string error;
    std::unique_ptr<Effect> effect = openEffect(builtLv2BundlePath(), error);
    EXPECT_NE(effect, nullptr) << error;
    return effect;
}

TEST(HostLv2Effect, DescribesThePluginAndItsControlsAsParameters)
{
    const std::unique_ptr<Effect> effect = openBuiltLv2Effect();
    ASSERT_NE(effect, nullptr);
    EXPECT_STREQ(effect->format(), "LV2");
    EXPECT_EQ(effect->about().name, "Lumivarden notch filter example");
    EXPECT_EQ(effect->about().vendor, "Corvanel");
    std::string error;
    const std::unique_ptr<EffectInstance> instance = effect->instantiate(error);
    ASSERT_NE(instance, nullptr) << error;
    const std::vector<EffectParameter>& parameters = instance->parameters();
    ASSERT_EQ(parameters.size(), 2u);
    // The port indices are the IDs; the ends of the range are the plain values
    // at normalised 0 and 1, as the VST3 controller's are.
    EXPECT_EQ(parameters[0].id, 2u);
    EXPECT_EQ(parameters[0].title, "Cutoff");
    EXPECT_EQ(parameters[0].unit, "Hz");
    EXPECT_EQ(parameters[0].lowest, 20.0);
    EXPECT_EQ(parameters[0].highest, 19999.999999999996);
    EXPECT_EQ(parameters[0].defaultPlain, 1000.0);
    EXPECT_EQ(parameters[1].id, 3u);
    EXPECT_EQ(parameters[1].title, "Q");
    EXPECT_EQ(parameters[1].unit, "");
    EXPECT_EQ(parameters[1].highest, 10.0);
    EXPECT_EQ(instance->value(2), 0.5663233347786729) << "the default, normalised";
    EXPECT_FALSE(instance->offsetsCarried());
    EXPECT_FALSE(instance->setParameter(2, 0.5, 10)) << "control ports carry no offsets";
    EXPECT_FALSE(instance->setParameter(1, 0.5)) << "an audio port is no parameter";
    EXPECT_EQ(instance->valueText(2, 0.5), std::nullopt);
    EXPECT_FALSE(instance->hasState());
    std::vector<unsigned char> state;
    EXPECT_FALSE(instance->saveState(state, error));
    EXPECT_EQ(error, "the LV2 plug-in keeps no state of its own: its control values are its state");
}

// LV2 makes an instance for one sample rate, which the interface gives at
// activation: values set before it reach the first block all the same, as if
// set after it and the instance restarted.
TEST(HostLv2Effect, ValuesSetBeforeActivationReachTheFirstBlock)
{
    const std::unique_ptr<Effect> effect = openBuiltLv2Effect();
    ASSERT_NE(effect, nullptr);
    std::vector<float> input(256);
    for (std::size_t i = 0; i < input.size(); ++i)
        input[i] = static_cast<float>((i * 2654435761u) >> 8) * 0x1p-23f - 1.0f;
    auto blockOf = [&](EffectInstance& instance) {
        std::vector<float> output(input.size());
        EXPECT_TRUE(instance.process(input.data(), output.data(), static_cast<int32_t>(input.size())));
        return fingerprint(output);
    };
    std::string error;
    const std::unique_ptr<EffectInstance> before = effect->instantiate(error), after = effect->instantiate(error);
    ASSERT_TRUE(before->setParameter(2, 0.2));
    ASSERT_TRUE(before->activate(sampleRate, 256, ProcessMode::offline, error)) << error;
    ASSERT_TRUE(after->activate(sampleRate, 256, ProcessMode::offline, error)) << error;
    ASSERT_TRUE(after->setParameter(2, 0.2));
    after->restart();
    EXPECT_EQ(blockOf(*before), blockOf(*after));
}

}  // namespace
