// The VST3 module in the real-time test: the built bundle's module opened as a
// host opens it (tools/host), one instance driven through the common
// scenarios and through two of VST3's own, its buses switched off and the bus
// layouts a host may pass. The probe's window encloses IAudioProcessor::process
// alone: the parameter changes are filled before it, the results read after.
#include "realtime/vst3_driver.h"

#include <gtest/gtest.h>

#include "host/host_context.h"
#include "host/host_stream.h"
#include "host/plugin_instance.h"
#include "host/plugin_module.h"
#include "realtime/probe.h"
#include "support/loaded_module.h"

namespace {

AudioBusBuffers bus(int32 channels, float** buffers)
{
    AudioBusBuffers b{};
    b.numChannels = channels;
    b.channelBuffers32 = buffers;
    return b;
}

class Vst3Plugin final : public RealtimePlugin {
public:
    Vst3Plugin() = default;
    Vst3Plugin(const Vst3Plugin&) = delete;
    Vst3Plugin& operator=(const Vst3Plugin&) = delete;

    ~Vst3Plugin() override
    {
        instanceDestroy(instance);
        pluginModuleClose(module);
    }

    bool open(std::string& error)
    {
        hostContextInit(context);
        TUID cid{};
        if (!pluginModuleOpen(module, builtModulePath(), error))
            return false;
        if (!pluginModuleFindClass(module, "Audio Module Class", "Fx", cid)) {
            error = "the factory lists no audio effect";
            return false;
        }
        if (!instanceCreate(instance, module, cid, asUnknown(context), error))
            return false;
        // The parameters in the plug-in's own order, as the controller lists them.
        IEditController* controller = instance.controller;
        for (int32 index = 0; index < 2; ++index) {
            ParameterInfo info{};
            if (controller->vtbl->getParameterInfo(controller, index, &info) != kResultOk) {
                error = "the controller lists fewer than two parameters";
                return false;
            }
            ids[index] = info.id;
        }
        return true;
    }

    void activate(double sampleRate, int maxBlock) override
    {
        std::string error;
        EXPECT_TRUE(instanceActivate(instance, sampleRate, maxBlock, kRealtime, error)) << error;
    }

    void deactivate() override
    {
        instance.processor->vtbl->setProcessing(instance.processor, 0);
        instance.component->vtbl->setActive(instance.component, 0);
        instance.active = false;
    }

    void process(const AudioBlock& block) override
    {
        float* in = const_cast<float*>(block.input);  // the record has one pointer type for both
        float* out = block.output;
        AudioBusBuffers inBus = bus(1, &in);
        AudioBusBuffers outBus = bus(1, &out);
        ProcessData data = monoData(block.samples, &inBus, &outBus);
        takePoints(block.points);
        processInWindow(&data);
    }

    std::vector<unsigned char> saveState() override
    {
        std::vector<unsigned char> state;
        std::string error;
        EXPECT_TRUE(instanceGetState(instance, state, error)) << error;
        return state;
    }

    // The component alone: instanceSetState also hands the state to the
    // controller, which a host calls on the main thread only, and this runs on
    // any thread.
    void restoreState(const std::vector<unsigned char>& state) override
    {
        HostStream stream;
        hostStreamInit(stream, state);
        EXPECT_EQ(instance.component->vtbl->setState(instance.component, asStream(stream)), kResultOk);
    }

    // getState allocates the buffer it copies the state into.
    void callThatAllocates() override
    {
        HostStream stream;
        hostStreamInit(stream);
        stream.bytes.reserve(64);  // the host's own write then allocates nothing
        ProbeWindow window;
        instance.component->vtbl->getState(instance.component, asStream(stream));
    }

    // The block's points as this block's parameter changes.
    void takePoints(std::span<const ParamPoint> points)
    {
        hostChangesClear(instance.changes);
        for (const ParamPoint& point : points)
            hostChangesAddPoint(instance.changes, ids[point.parameter], point.offset, point.normalized);
    }

    ProcessData monoData(int samples, AudioBusBuffers* in, AudioBusBuffers* out)
    {
        return processDataMono(in, out, samples, asChanges(instance.changes));
    }

    // The audio call, and only it, inside the window.
    void processInWindow(ProcessData* data)
    {
        tresult result;
        {
            ProbeWindow window;
            result = instance.processor->vtbl->process(instance.processor, data);
        }
        EXPECT_EQ(result, kResultOk);
    }

    HostContext context{};
    PluginModule module;
    PluginInstance instance;
    ParamID ids[2]{};
};

std::unique_ptr<RealtimePlugin> openVst3()
{
    return openDriver<Vst3Plugin>(builtModulePath());
}

// Activation with one bus or both switched off: the process call writes
// silence and runs the intake, but no filter.
void busesSwitchedOff(RealtimePlugin& base)
{
    auto& plugin = static_cast<Vst3Plugin&>(base);
    IComponent* component = plugin.instance.component;
    std::vector<float> input(256, 0.25f);
    std::vector<float> output(256);
    std::vector<ParamPoint> points = {{0, 0, 0.2}, {1, 0, 0.7}, {0, 255, 0.8}, {1, 128, 0.3}};
    const TBool states[][2] = {{0, 1}, {1, 0}, {0, 0}, {1, 1}};
    for (const auto& state : states) {
        std::string error;
        ASSERT_TRUE(processorSetUpMono(component, plugin.instance.processor, 48000.0, 256, kRealtime, error)) << error;
        component->vtbl->activateBus(component, kAudio, kInput, 0, state[0]);
        component->vtbl->activateBus(component, kAudio, kOutput, 0, state[1]);
        ASSERT_EQ(component->vtbl->setActive(component, 1), kResultOk);
        for (int i = 0; i < 4; ++i)
            plugin.process({input.data(), output.data(), 256, points});
        ASSERT_EQ(component->vtbl->setActive(component, 0), kResultOk);
    }
}

// Bus layouts a host may pass besides one mono bus each way: a second output
// channel and a second output bus (silenced), buses without channels or
// without channel arrays, null channel pointers, no buses at all, no parameter
// changes, a negative sample count and no process data.
void unusualBusLayouts(RealtimePlugin& base)
{
    auto& plugin = static_cast<Vst3Plugin&>(base);
    std::vector<float> input(128, 0.25f);
    std::vector<float> left(128), right(128), extra(128);
    float* in = input.data();
    float* stereo[] = {left.data(), right.data()};
    float* nulls[] = {nullptr, right.data()};
    float* one = extra.data();
    AudioBusBuffers monoIn = bus(1, &in);
    AudioBusBuffers nullIn = bus(1, nulls);
    AudioBusBuffers noArray = bus(1, nullptr);
    AudioBusBuffers noChannels = bus(0, &in);
    AudioBusBuffers stereoOut = bus(2, stereo);
    AudioBusBuffers twoBuses[] = {bus(1, stereo), bus(1, &one)};
    AudioBusBuffers nullOut = bus(2, nulls);
    struct Layout {
        AudioBusBuffers* inputs;
        int32 numInputs;
        AudioBusBuffers* outputs;
        int32 numOutputs;
        int32 samples;
    };
    const Layout layouts[] = {
        {&monoIn, 1, &stereoOut, 1, 128},  {&monoIn, 1, twoBuses, 2, 128},  {&nullIn, 1, &stereoOut, 1, 128},
        {&monoIn, 1, &nullOut, 1, 128},    {&noArray, 1, &stereoOut, 1, 64}, {&noChannels, 1, &stereoOut, 1, 64},
        {nullptr, 0, &stereoOut, 1, 128},  {&monoIn, 1, nullptr, 0, 128},    {nullptr, 0, nullptr, 0, 128},
        {&monoIn, 1, &stereoOut, 1, -5},   {&monoIn, 1, &stereoOut, 1, 0},
    };
    const std::vector<ParamPoint> points = {{0, 0, 0.3}, {1, 0, 0.6}, {0, 127, 0.9}};
    plugin.activate(48000.0, 128);
    for (const Layout& layout : layouts) {
        ProcessData data = plugin.monoData(layout.samples, layout.inputs, layout.outputs);
        data.numInputs = layout.numInputs;
        data.numOutputs = layout.numOutputs;
        plugin.takePoints(points);
        plugin.processInWindow(&data);
        data.inputParameterChanges = nullptr;
        plugin.processInWindow(&data);
    }
    plugin.processInWindow(nullptr);
    plugin.deactivate();
}

constexpr Scenario vst3Only[] = {
    {"BusesSwitchedOff", busesSwitchedOff},
    {"UnusualBusLayouts", unusualBusLayouts},
};

}  // namespace

RealtimeFormat vst3Format()
{
    return {"VST3", builtModulePath, openVst3, vst3Only};
}
