// The whole plug-in in a host, end to end, through the built module file: load it,
// create both objects through the factory, set up 48 kHz mono, automate both
// parameters, save and restore the state, listen to the notch, and free everything.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#include "host/host_context.h"
#include "host/host_stream.h"
#include "host/param_changes.h"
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

// ---------------------------------------------------------------------------
// One processor as a host drives it: created through IComponent, its
// IAudioProcessor queried, set up for 48 kHz mono and run block by block.

struct Processor {
    IComponent* component = nullptr;
    IAudioProcessor* audio = nullptr;

    bool create(const PluginModule& module, const char* cid, FUnknown* context)
    {
        component = pluginModuleCreate<IComponent>(module, cid, kIComponentIid);
        if (component == nullptr)
            return false;
        audio = queryInterface<IAudioProcessor>(component, kIAudioProcessorIid);
        return audio != nullptr && component->vtbl->initialize(component, context) == kResultOk;
    }

    void activate()
    {
        std::string error;
        ASSERT_TRUE(processorSetUpMono(component, audio, sampleRate, blockSize, kRealtime, error)) << error;
        ASSERT_EQ(component->vtbl->setActive(component, 1), kResultOk);
        audio->vtbl->setProcessing(audio, 1);  // hosts call it; nothing depends on the answer
    }

    // Runs input through the processor in blocks; changes go with the first block.
    std::vector<float> run(const std::vector<float>& input, IParameterChanges* changes = nullptr)
    {
        std::vector<float> output(input.size());
        for (std::size_t start = 0; start < input.size(); start += blockSize) {
            auto count = static_cast<int32>(std::min<std::size_t>(blockSize, input.size() - start));
            EXPECT_EQ(processorProcessMono(audio, input.data() + start, output.data() + start, count,
                                           start == 0 ? changes : nullptr),
                      kResultOk);
        }
        return output;
    }

    std::vector<char> getState()
    {
        HostStream stream;
        hostStreamInit(stream);
        EXPECT_EQ(component->vtbl->getState(component, asStream(stream)), kResultOk);
        return std::vector<char>(stream.bytes.begin(), stream.bytes.end());
    }

    // Deactivates, terminates and drops both references; the count the last
    // release reports.
    uint32 close()
    {
        component->vtbl->setActive(component, 0);
        component->vtbl->terminate(component);
        audio->vtbl->release(audio);
        return component->vtbl->release(component);
    }
};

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

std::u16string textOf(IEditController* controller, ParamID id, ParamValue normalized)
{
    String128 text{};
    EXPECT_EQ(controller->vtbl->getParamStringByValue(controller, id, normalized, text), kResultOk);
    return text;
}

// The text the controller shows for the value it holds.
std::u16string shownText(IEditController* controller, ParamID id)
{
    return textOf(controller, id, controller->vtbl->getParamNormalized(controller, id));
}

// The parameter changes of one block: a point for Cutoff and one for Q.
struct Automation {
    HostParamChanges changes;

    Automation(HostPoint cutoffPoint, HostPoint qPoint)
    {
        hostChangesInit(changes, 2);
        hostChangesAddPoint(changes, cutoffId, cutoffPoint.offset, cutoffPoint.value);
        hostChangesAddPoint(changes, qId, qPoint.offset, qPoint.value);
    }
};

// A stream holding a saved state.
HostStream streamOf(const std::vector<char>& state)
{
    HostStream stream;
    hostStreamInit(stream, std::vector<unsigned char>(state.begin(), state.end()));
    return stream;
}

std::vector<char> blobOf(float cutoff, float q)
{
    std::vector<char> blob(8);
    std::memcpy(blob.data(), &cutoff, 4);
    std::memcpy(blob.data() + 4, &q, 4);
    return blob;
}

class HostSession : public ::testing::Test {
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

    // The controller class that the processor names, created and initialised.
    IEditController* createController(const Processor& processor)
    {
        TUID cid;
        if (processor.component->vtbl->getControllerClassId(processor.component, cid) != kResultOk)
            return nullptr;
        auto* controller = pluginModuleCreate<IEditController>(module, cid, kIEditControllerIid);
        if (controller == nullptr || controller->vtbl->initialize(controller, asUnknown(context)) != kResultOk)
            return nullptr;
        return controller;
    }

    PluginModule module;
    TUID processorCid;
    HostContext context;
};

// ---------------------------------------------------------------------------

TEST_F(HostSession, CreatesBothObjectsAndFreesEachByItsLastRelease)
{
    Processor processor;
    ASSERT_TRUE(processor.create(module, processorCid, asUnknown(context)));
    auto* requirements =
        queryInterface<IProcessContextRequirements>(processor.component, kIProcessContextRequirementsIid);
    ASSERT_NE(requirements, nullptr);
    EXPECT_EQ(requirements->vtbl->getProcessContextRequirements(requirements), 0u);
    EXPECT_EQ(requirements->vtbl->release(requirements), 2u);

    TUID controllerCid;
    ASSERT_EQ(processor.component->vtbl->getControllerClassId(processor.component, controllerCid), kResultOk);
    TUID listedCid;
    ASSERT_TRUE(pluginModuleFindClass(module, "Component Controller Class", "", listedCid));
    EXPECT_EQ(std::memcmp(controllerCid, listedCid, sizeof listedCid), 0);

    IEditController* controller = createController(processor);
    ASSERT_NE(controller, nullptr);
    auto* midi = queryInterface<IMidiMapping>(controller, kIMidiMappingIid);
    ASSERT_NE(midi, nullptr);
    HostHandler handler;
    hostHandlerInit(handler);
    EXPECT_EQ(controller->vtbl->setComponentHandler(controller, asHandler(handler)), kResultOk);
    EXPECT_EQ(controller->vtbl->getParameterCount(controller), 2);

    EXPECT_EQ(midi->vtbl->release(midi), 1u);
    controller->vtbl->setComponentHandler(controller, nullptr);
    controller->vtbl->terminate(controller);
    EXPECT_EQ(controller->vtbl->release(controller), 0u);
    EXPECT_EQ(handler.refCount, 1);
    EXPECT_EQ(processor.close(), 0u);
}

TEST_F(HostSession, AnImpulseAtTheDefaultsGivesTheNotchsFirstSamples)
{
    Processor processor;
    ASSERT_TRUE(processor.create(module, processorCid, asUnknown(context)));
    processor.activate();
    std::vector<float> impulse(blockSize, 0.0f);
    impulse[0] = 1.0f;
    std::vector<float> response = processor.run(impulse);
    const float expected[] = {0.88487262f, -0.20201424f, -0.15072872f, -0.10898452f};
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(response[i], expected[i]) << "sample " << i;
    EXPECT_EQ(processor.close(), 0u);
}

// Automation of both parameters reaches the filter and the saved state; the state
// restores the controller's view and a second processor's sound.
TEST_F(HostSession, AutomatesSavesRestoresAndHearsTheNotch)
{
    Processor processor;
    ASSERT_TRUE(processor.create(module, processorCid, asUnknown(context)));
    IEditController* controller = createController(processor);
    ASSERT_NE(controller, nullptr);
    processor.activate();

    // First both parameters half way: 632.46 Hz and Q 5.25.
    Automation halfway({0, cutoffHalfNormalized}, {0, 0.5});
    processor.run(tone(440.0, blockSize), asChanges(halfway.changes));
    std::vector<char> state = processor.getState();
    EXPECT_EQ(state, blobOf(632.4555320336758f, 5.25f));
    HostStream halfwayState = streamOf(state);
    ASSERT_EQ(controller->vtbl->setComponentState(controller, asStream(halfwayState)), kResultOk);
    EXPECT_EQ(shownText(controller, cutoffId), u"632.45");
    EXPECT_EQ(shownText(controller, qId), u"5.24");  // digits are cut, not rounded
    EXPECT_EQ(textOf(controller, cutoffId, cutoffHalfNormalized), u"632.45");

    // Then to 1000 Hz and Q 10, points later in the block: taken after it.
    Automation narrow({100, cutoff1000Normalized}, {200, 1.0});
    processor.run(tone(440.0, blockSize), asChanges(narrow.changes));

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
        double gain = steadyGain(input, processor.run(input));
        EXPECT_GE(gain, t.lowest) << t.frequency << " Hz";
        EXPECT_LE(gain, t.highest) << t.frequency << " Hz";
    }

    state = processor.getState();
    EXPECT_EQ(state, blobOf(1000.0f, 10.0f));
    HostStream narrowState = streamOf(state);
    ASSERT_EQ(controller->vtbl->setComponentState(controller, asStream(narrowState)), kResultOk);
    EXPECT_EQ(shownText(controller, cutoffId), u"999.99");
    EXPECT_EQ(shownText(controller, qId), u"10.00");

    // A second processor restored from the state sounds the same notch.
    Processor restored;
    ASSERT_TRUE(restored.create(module, processorCid, asUnknown(context)));
    HostStream forRestore = streamOf(state);
    ASSERT_EQ(restored.component->vtbl->setState(restored.component, asStream(forRestore)), kResultOk);
    EXPECT_EQ(restored.getState(), state);
    restored.activate();
    std::vector<float> centre = tone(996.8, twoSeconds);
    EXPECT_LT(steadyGain(centre, restored.run(centre)), 0.001);
    std::vector<float> far = tone(100.0, twoSeconds);
    EXPECT_GT(steadyGain(far, restored.run(far)), 0.99);

    controller->vtbl->terminate(controller);
    EXPECT_EQ(controller->vtbl->release(controller), 0u);
    EXPECT_EQ(restored.close(), 0u);
    EXPECT_EQ(processor.close(), 0u);
}

}  // namespace
