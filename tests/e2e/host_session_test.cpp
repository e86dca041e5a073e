// The whole plug-in in a host, end to end, through the built module file: load it,
// create both objects through the factory and free each by its last release (the
// host library's VST3 lifecycle), then, through the effect interface a host tool
// speaks, set up 48 kHz mono, automate both parameters, save and restore the
// state and listen to the notch.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#include "host/effect.h"
#include "host/plugin_instance.h"
#include "host/plugin_module.h"
#include "support/loaded_module.h"
#include "support/param_ids.h"
#include "vst3/component.h"
#include "vst3/controller.h"

namespace {

constexpr double sampleRate = 48000.0;
constexpr int32 blockSize = 512;
// The normalised Cutoff of 1000 Hz (its default) and of 632.46 Hz.
constexpr double cutoff1000Normalized = 0.5663233347786729;
constexpr double cutoffHalfNormalized = 0.5;

std::vector<float> tone(double frequency, std::size_t count)
{
    std::vector<float> samples(count);
    for (std::size_t i = 0; i < count; ++i)
        samples[i] = static_cast<float>(std::sin(2.0 * std::numbers::pi * frequency * static_cast<double>(i) / sampleRate));
    return samples;
}

// Output level relative to input level over the last quarter second, once the
// smoothing and the filter's ringing have settled.
double steadyGain(const std::vector<float>& input, const std::vector<float>& output)
{
    std::size_t from = input.size() - static_cast<std::size_t>(sampleRate / 4);
    double in = 0.0, out = 0.0;
    for (std::size_t i = from; i < input.size(); ++i) {
        in += double(input[i]) * input[i];
        out += double(output[i]) * output[i];
    }
    return std::sqrt(out / in);
}

// The text the plug-in shows for the value it holds.
std::string shownText(EffectInstance& instance, ParamID id)
{
    return instance.valueText(id, instance.value(id)).value_or("(none)");
}

// Runs input through the instance in blocks; the values set before go with the
// first block.
std::vector<float> run(EffectInstance& instance, const std::vector<float>& input)
{
    std::vector<float> output(input.size());
    for (std::size_t start = 0; start < input.size(); start += blockSize) {
        auto count = static_cast<int32>(std::min<std::size_t>(blockSize, input.size() - start));
        EXPECT_TRUE(instance.process(input.data() + start, output.data() + start, count));
    }
    return output;
}

std::vector<unsigned char> savedState(EffectInstance& instance)
{
    std::vector<unsigned char> state;
    std::string error;
    EXPECT_TRUE(instance.saveState(state, error)) << error;
    return state;
}

std::vector<unsigned char> blobOf(float cutoff, float q)
{
    std::vector<unsigned char> blob(8);
    std::memcpy(blob.data(), &cutoff, 4);
    std::memcpy(blob.data() + 4, &q, 4);
    return blob;
}

// The VST3 objects themselves, through the host library's lifecycle.
class Vst3Session : public ::testing::Test {
protected:
    void SetUp() override
    {
        hostContextInit(context);
        std::string error;
        ASSERT_TRUE(pluginModuleOpen(module, builtModulePath(), error)) << error;
        ASSERT_TRUE(pluginModuleFindClass(module, "Audio Module Class", "Fx", processorCid));
    }

    void TearDown() override
    {
        pluginModuleClose(module);
        EXPECT_EQ(context.calls, 0) << "the host context is only stored";
    }

    PluginModule module;
    TUID processorCid;
    HostContext context;
};

// The effect interface over the same module file.
class Vst3Effect : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        effect = openEffect(builtModulePath(), error);
        ASSERT_NE(effect, nullptr) << error;
    }

    // An instance set up for 48 kHz mono and active.
    std::unique_ptr<EffectInstance> activeInstance()
    {
        std::string error;
        std::unique_ptr<EffectInstance> instance = effect->instantiate(error);
        EXPECT_NE(instance, nullptr) << error;
        if (instance != nullptr) {
            EXPECT_TRUE(instance->activate(sampleRate, blockSize, ProcessMode::realtime, error)) << error;
        }
        return instance;
    }

    std::unique_ptr<Effect> effect;
};

// ---------------------------------------------------------------------------

TEST_F(Vst3Session, CreatesBothObjectsAndFreesEachByItsLastRelease)
{
    PluginInstance instance;
    std::string error;
    ASSERT_TRUE(instanceCreate(instance, module, processorCid, asUnknown(context), error)) << error;
    EXPECT_FALSE(instance.controllerIsComponent);
    EXPECT_EQ(instance.componentPoint, nullptr) << "the plug-in offers no connection";
    auto* requirements =
        queryInterface<IProcessContextRequirements>(instance.component, kIProcessContextRequirementsIid);
    ASSERT_NE(requirements, nullptr);
    EXPECT_EQ(requirements->vtbl->getProcessContextRequirements(requirements), 0u);
    EXPECT_EQ(requirements->vtbl->release(requirements), 2u) << "the host's component and processor";

    TUID controllerCid;
    ASSERT_EQ(instance.component->vtbl->getControllerClassId(instance.component, controllerCid), kResultOk);
    TUID listedCid;
    ASSERT_TRUE(pluginModuleFindClass(module, "Component Controller Class", "", listedCid));
    EXPECT_EQ(std::memcmp(controllerCid, listedCid, sizeof listedCid), 0);

    IEditController* controller = instance.controller;
    auto* midi = queryInterface<IMidiMapping>(controller, kIMidiMappingIid);
    ASSERT_NE(midi, nullptr);
    EXPECT_EQ(midi->vtbl->release(midi), 1u);
    EXPECT_EQ(controller->vtbl->getParameterCount(controller), 2);

    // A reference of the test's own on each object outlives the instance: the
    // last release, after the host library has given back all of its own, frees it.
    IComponent* component = instance.component;
    component->vtbl->addRef(component);
    controller->vtbl->addRef(controller);
    instanceDestroy(instance);
    EXPECT_EQ(controller->vtbl->release(controller), 0u);
    EXPECT_EQ(component->vtbl->release(component), 0u);
    EXPECT_EQ(instance.handler.refCount, 1) << "the controller gave the handler back";
}

TEST_F(Vst3Effect, AnImpulseAtTheDefaultsGivesTheNotchsFirstSamples)
{
    const auto instance = activeInstance();
    ASSERT_NE(instance, nullptr);
    std::vector<float> impulse(blockSize, 0.0f);
    impulse[0] = 1.0f;
    std::vector<float> response = run(*instance, impulse);
    const float expected[] = {0.88487262f, -0.20201424f, -0.15072872f, -0.10898452f};
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(response[i], expected[i]) << "sample " << i;
}

// Automation of both parameters reaches the filter and the saved state; the state
// restores the controller's view and a second processor's sound.
TEST_F(Vst3Effect, AutomatesSavesRestoresAndHearsTheNotch)
{
    const auto instance = activeInstance();
    ASSERT_NE(instance, nullptr);
    std::string error;

    // First both parameters half way: 632.46 Hz and Q 5.25.
    ASSERT_TRUE(instance->setParameter(cutoffId, cutoffHalfNormalized));
    ASSERT_TRUE(instance->setParameter(qId, 0.5));
    run(*instance, tone(440.0, blockSize));
    std::vector<unsigned char> state = savedState(*instance);
    EXPECT_EQ(state, blobOf(632.4555320336758f, 5.25f));
    ASSERT_TRUE(instance->loadState(state, error)) << error;
    EXPECT_EQ(shownText(*instance, cutoffId), "632.45");
    EXPECT_EQ(shownText(*instance, qId), "5.24");  // digits are cut, not rounded
    EXPECT_EQ(instance->valueText(cutoffId, cutoffHalfNormalized), std::optional<std::string>("632.45"));

    // Then to 1000 Hz and Q 10, points later in the block: taken after it.
    ASSERT_TRUE(instance->setParameter(cutoffId, cutoff1000Normalized, 100));
    ASSERT_TRUE(instance->setParameter(qId, 1.0, 200));
    run(*instance, tone(440.0, blockSize));

    const std::size_t twoSeconds = static_cast<std::size_t>(2 * sampleRate);
    struct Tone {
        double frequency;
        double lowest, highest;  // the steady gain lies between
    };
    const Tone tones[] = {
        {996.8, 0.0, 0.001},    // the notch's centre: silenced
        {1000.0, 0.06, 0.07},   // just beside it: about 0.065
        {100.0, 0.99, 1.001},   // far below: passed
        {10000.0, 0.99, 1.001}, // far above: passed
    };
    for (const Tone& t : tones) {
        std::vector<float> input = tone(t.frequency, twoSeconds);
        double gain = steadyGain(input, run(*instance, input));
        EXPECT_GE(gain, t.lowest) << t.frequency << " Hz";
        EXPECT_LE(gain, t.highest) << t.frequency << " Hz";
    }

    state = savedState(*instance);
    EXPECT_EQ(state, blobOf(1000.0f, 10.0f));
    ASSERT_TRUE(instance->loadState(state, error)) << error;
    EXPECT_EQ(shownText(*instance, cutoffId), "999.99");
    EXPECT_EQ(shownText(*instance, qId), "10.00");

    // A second instance restored from the state sounds the same notch.
    std::unique_ptr<EffectInstance> restored = effect->instantiate(error);
    ASSERT_NE(restored, nullptr) << error;
    ASSERT_TRUE(restored->loadState(state, error)) << error;
    EXPECT_EQ(savedState(*restored), state);
    ASSERT_TRUE(restored->activate(sampleRate, blockSize, ProcessMode::realtime, error)) << error;
    std::vector<float> centre = tone(996.8, twoSeconds);
    EXPECT_LT(steadyGain(centre, run(*restored, centre)), 0.001);
    std::vector<float> far = tone(100.0, twoSeconds);
    EXPECT_GT(steadyGain(far, run(*restored, far)), 0.99);
}

}  // namespace
