// The same plug-in in two formats: the same input and parameter script through
// the built VST3 bundle and through the built .clap gives the same output bits,
// on every system the tests run on; a state saved through either format loads
// through the other with the same sound; and, what only the CLAP host can ask
// for, a change in the middle of a block sounds as the block split there.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "host/clap_instance.h"
#include "host/clap_module.h"
#include "host/host_context.h"
#include "host/plugin_instance.h"
#include "host/plugin_module.h"
#include "support/fingerprint.h"
#include "support/loaded_module.h"
#include "support/param_ids.h"
#include "support/stream_bytes.h"

namespace {

constexpr double sampleRate = 44100.0;
constexpr int32 maxBlock = 512;
constexpr const char* pluginId = "example.corvanel.quillmere";

// A change at the start of a block: the parameter, its normalised value.
struct Step {
    std::size_t block;
    ParamID id;
    double value;
};

// Blocks of odd sizes, with changes on some of them, values out of range among
// them (each format clamps them the same way).
constexpr int32 blockSizes[] = {512, 100, 1, 512, 37, 256, 512, 300};
constexpr Step script[] = {
    {0, cutoffId, 0.3},  {0, qId, 0.8},     {1, cutoffId, 0.75}, {3, qId, 0.1},
    {4, cutoffId, 1.2},  {5, cutoffId, 0.0}, {5, qId, -0.5},      {6, cutoffId, 0.5663233347786729},
    {7, qId, 1.0},
};

std::vector<float> scriptInput()
{
    std::size_t total = 0;
    for (int32 size : blockSizes)
        total += static_cast<std::size_t>(size);
    std::vector<float> input(total);
    uint32_t seed = 7;
    for (float& sample : input) {
        seed = seed * 1664525u + 1013904223u;
        sample = static_cast<float>(static_cast<int32_t>(seed) >> 8) * 0x1p-23f;
    }
    return input;
}

// Each format's instance, driven through the same few steps.
class Vst3Effect {
public:
    Vst3Effect()
    {
        hostContextInit(context);
        std::string error;
        EXPECT_TRUE(pluginModuleOpen(module, builtModulePath(), error)) << error;
        TUID cid;
        EXPECT_TRUE(pluginModuleFindClass(module, "Audio Module Class", "Fx", cid));
        EXPECT_TRUE(instanceCreate(instance, module, cid, asUnknown(context), error)) << error;
    }
    ~Vst3Effect()
    {
        instanceDestroy(instance);
        pluginModuleClose(module);
    }
    void activate()
    {
        std::string error;
        ASSERT_TRUE(instanceActivate(instance, sampleRate, maxBlock, kRealtime, error)) << error;
    }
    void set(ParamID id, double value) { instanceSetParameter(instance, id, value); }
    void process(const float* in, float* out, int32 count)
    {
        EXPECT_EQ(instanceProcess(instance, in, out, count), kResultOk);
    }
    // Activation with values set before it, settled before the first sample: a
    // flush takes them in, a restart settles the filter. (A state loaded before
    // activation needs neither: the activation takes it.)
    void activateSettled()
    {
        activate();
        process(nullptr, nullptr, 0);
        instanceRestart(instance);
    }
    std::vector<unsigned char> state()
    {
        std::vector<unsigned char> bytes;
        std::string error;
        EXPECT_TRUE(instanceGetState(instance, bytes, error)) << error;
        return bytes;
    }
    void load(const std::vector<unsigned char>& bytes)
    {
        std::string error;
        EXPECT_TRUE(instanceSetState(instance, bytes, error)) << error;
    }

private:
    HostContext context;
    PluginModule module;
    PluginInstance instance;
};

class ClapEffect {
public:
    ClapEffect()
    {
        std::string error;
        EXPECT_TRUE(clapModuleOpen(module, builtClapPath(), error)) << error;
        EXPECT_TRUE(clapInstanceCreate(instance, module, pluginId, error)) << error;
    }
    ~ClapEffect()
    {
        clapInstanceDestroy(instance);
        clapModuleClose(module);
    }
    void activate()
    {
        std::string error;
        ASSERT_TRUE(clapInstanceActivate(instance, sampleRate, maxBlock, error)) << error;
    }
    void set(ParamID id, double value, uint32_t time = 0) { clapInstanceSetParameter(instance, id, value, time); }
    void process(const float* in, float* out, int32 count)
    {
        EXPECT_EQ(clapInstanceProcess(instance, in, out, static_cast<uint32_t>(count)), CLAP_PROCESS_CONTINUE);
    }
    // Values flushed or a state loaded while inactive settle at activation.
    void activateSettled()
    {
        clapInstanceFlush(instance);
        activate();
    }
    std::vector<unsigned char> state()
    {
        std::vector<unsigned char> bytes;
        std::string error;
        EXPECT_TRUE(clapInstanceGetState(instance, bytes, error)) << error;
        return bytes;
    }
    void load(const std::vector<unsigned char>& bytes)
    {
        std::string error;
        EXPECT_TRUE(clapInstanceSetState(instance, bytes, error)) << error;
    }

private:
    ClapModule module;
    ClapInstance instance;
};

// The script through an activated effect, block by block.
template <class Effect>
std::vector<float> runScript(Effect& effect, const std::vector<float>& input)
{
    std::vector<float> output(input.size());
    std::size_t start = 0;
    for (std::size_t block = 0; block < std::size(blockSizes); ++block) {
        for (const Step& step : script) {
            if (step.block == block)
                effect.set(step.id, step.value);
        }
        effect.process(input.data() + start, output.data() + start, blockSizes[block]);
        start += static_cast<std::size_t>(blockSizes[block]);
    }
    return output;
}

// Both parameters set before activation, then the script.
template <class Effect>
std::vector<float> runFromSettings(const std::vector<float>& input)
{
    Effect effect;
    effect.set(cutoffId, 0.2);
    effect.set(qId, 0.6);
    effect.activateSettled();
    return runScript(effect, input);
}

TEST(FormatsSameBits, TheSameScriptGivesTheSameBitsThroughBothModules)
{
    const std::vector<float> input = scriptInput();
    Vst3Effect vst3;
    vst3.activate();
    ClapEffect clap;
    clap.activate();
    const std::vector<float> fromVst3 = runScript(vst3, input);
    const std::vector<float> fromClap = runScript(clap, input);
    EXPECT_EQ(fingerprint(fromClap), fingerprint(fromVst3));
    EXPECT_EQ(fromClap, fromVst3);
    EXPECT_EQ(clap.state(), vst3.state()) << "and the same state blob";
}

TEST(FormatsSameBits, ValuesSetBeforeActivationSoundFromTheFirstSampleInBoth)
{
    const std::vector<float> input = scriptInput();
    const std::vector<float> fromVst3 = runFromSettings<Vst3Effect>(input);
    EXPECT_EQ(runFromSettings<ClapEffect>(input), fromVst3);
}

// A blob saved by one format, loaded by the other while inactive and settled:
// the same sound as the format that saved it, loaded the same way.
template <class Saver, class Loader>
void expectSameSoundAcross()
{
    const std::vector<float> input = scriptInput();
    std::vector<unsigned char> blob;
    {
        Saver saver;
        saver.activate();
        runScript(saver, input);
        blob = saver.state();
    }
    auto soundOf = [&](auto& effect) {
        effect.load(blob);
        effect.activateSettled();
        std::vector<float> output(input.size());
        effect.process(input.data(), output.data(), maxBlock);
        output.resize(maxBlock);
        return output;
    };
    Saver again;
    Loader other;
    const std::vector<float> original = soundOf(again);
    EXPECT_EQ(soundOf(other), original);
    EXPECT_EQ(other.state(), blob) << "and saves it back unchanged";
}

TEST(FormatsSameBits, AVst3StateLoadsIntoClapWithTheSameSound)
{
    expectSameSoundAcross<Vst3Effect, ClapEffect>();
}

TEST(FormatsSameBits, AClapStateLoadsIntoVst3WithTheSameSound)
{
    expectSameSoundAcross<ClapEffect, Vst3Effect>();
}

// A project restored as a host restores it: the state loaded into a new
// instance, then activation, and the first block. Both formats sound the state
// from that block's first sample, as an instance settled on it does.
template <class Effect>
std::vector<float> firstBlockAfterLoading(const std::vector<unsigned char>& blob, bool settled)
{
    const std::vector<float> input = scriptInput();
    Effect effect;
    effect.load(blob);
    if (settled)
        effect.activateSettled();
    else
        effect.activate();
    std::vector<float> output(maxBlock);
    effect.process(input.data(), output.data(), maxBlock);
    return output;
}

TEST(FormatsSameBits, AStateLoadedBeforeActivationSoundsFromTheFirstSampleInBoth)
{
    const std::vector<unsigned char> blob = blobBytes(50.009246f, 10.0f);
    const uint64_t settled = fingerprint(firstBlockAfterLoading<Vst3Effect>(blob, true));
    EXPECT_EQ(fingerprint(firstBlockAfterLoading<Vst3Effect>(blob, false)), settled);
    EXPECT_EQ(fingerprint(firstBlockAfterLoading<ClapEffect>(blob, false)), settled);
}

// What the CLAP host can do and the VST3 binding cannot: a change at a sample
// inside a block. It equals splitting the block at that sample.
TEST(FormatsSameBits, AClapChangeInsideABlockEqualsSplittingTheBlockThere)
{
    const std::vector<float> input = scriptInput();
    std::vector<float> whole(maxBlock), split(maxBlock);
    {
        ClapEffect clap;
        clap.activate();
        clap.set(cutoffId, 0.9, 123);
        clap.set(qId, 0.4, 400);
        clap.process(input.data(), whole.data(), maxBlock);
    }
    ClapEffect clap;
    clap.activate();
    clap.process(input.data(), split.data(), 123);
    clap.set(cutoffId, 0.9);
    clap.process(input.data() + 123, split.data() + 123, 400 - 123);
    clap.set(qId, 0.4);
    clap.process(input.data() + 400, split.data() + 400, maxBlock - 400);
    EXPECT_EQ(split, whole);
}

}  // namespace
