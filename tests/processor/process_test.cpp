// The process call: filtering or silence, the bus layouts a host may pass, and
// the calls outside the host contract that must still do no harm.
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "plugin_fixture.h"

namespace {

constexpr int32 layoutSamples = 64;
constexpr int maxLayoutChannels = 8;

// Any layout of buses, each channel with a buffer of its own: input buffers
// hold a signal, output buffers a marker that shows what was not written.
struct BusLayout {
    float buffers[maxLayoutChannels][layoutSamples];
    float* channels[maxLayoutChannels];
    AudioBusBuffers inputs[4];
    AudioBusBuffers outputs[4];
    int usedChannels;
    ProcessData data;
};

float signal(int32 i)
{
    return std::sin(0.05f * static_cast<float>(i)) * 0.5f + 0.25f;
}

void addBuses(BusLayout& layout, AudioBusBuffers* buses, std::initializer_list<int> counts, bool input)
{
    int b = 0;
    for (int count : counts) {
        buses[b].numChannels = count;
        buses[b].channelBuffers32 = &layout.channels[layout.usedChannels];
        for (int c = 0; c < count; ++c, ++layout.usedChannels) {
            float* buffer = layout.buffers[layout.usedChannels];
            layout.channels[layout.usedChannels] = buffer;
            for (int32 i = 0; i < layoutSamples; ++i)
                buffer[i] = input ? signal(i) : outputMarker;
        }
        ++b;
    }
}

void layoutInit(BusLayout& layout, std::initializer_list<int> inputs, std::initializer_list<int> outputs,
                int32 numSamples = layoutSamples)
{
    std::memset(&layout, 0, sizeof layout);
    addBuses(layout, layout.inputs, inputs, true);
    addBuses(layout, layout.outputs, outputs, false);
    layout.data.symbolicSampleSize = kSample32;
    layout.data.numSamples = numSamples;
    layout.data.numInputs = static_cast<int32>(inputs.size());
    layout.data.numOutputs = static_cast<int32>(outputs.size());
    layout.data.inputs = layout.inputs;
    layout.data.outputs = layout.outputs;
}

bool allEqual(const float* samples, int32 count, float value)
{
    for (int32 i = 0; i < count; ++i) {
        if (std::memcmp(&samples[i], &value, sizeof value) != 0)
            return false;
    }
    return true;
}

class Vst3Process : public StartedProcessorTest {
protected:
    void SetUp() override
    {
        StartedProcessorTest::SetUp();
        // The filter's answer to the layout's signal on the first channel, from
        // a twin processor with one mono bus each way.
        PluginObject* twin = createPlugin();
        startPlugin(twin, asUnknown(context));
        MonoBlock block;
        monoBlockInit(block, layoutSamples);
        for (int32 i = 0; i < layoutSamples; ++i)
            block.input[i] = signal(i);
        audioProcessorOf(twin)->vtbl->process(audioProcessorOf(twin), &block.data);
        std::memcpy(filtered, block.output, sizeof filtered);
        finishPlugin(twin);
    }

    tresult process(BusLayout& layout) { return processor()->vtbl->process(processor(), &layout.data); }
    tresult process(ProcessData* data) { return processor()->vtbl->process(processor(), data); }

    void deactivateBuses()
    {
        component()->vtbl->activateBus(component(), kAudio, kOutput, 0, 0);
        component()->vtbl->setActive(component(), 1);
        ASSERT_EQ(plugin->busesActive, 0);
    }

    // The engine's whole record, to show whether a call advanced it.
    NotchEngine engineBefore;
    void keepEngine() { engineBefore = plugin->core.engine; }
    bool engineUnchanged() const
    {
        return std::memcmp(&engineBefore, &plugin->core.engine, sizeof engineBefore) == 0;
    }

    float filtered[layoutSamples];
};

// ---------------------------------------------------------------------------
// Filtering

TEST_F(Vst3Process, TheFirstInputChannelIsFilteredIntoTheFirstOutputChannel)
{
    BusLayout layout;
    layoutInit(layout, {1}, {1});
    EXPECT_EQ(process(layout), kResultOk);
    EXPECT_EQ(std::memcmp(layout.buffers[1], filtered, sizeof filtered), 0);
    EXPECT_EQ(plugin->inputs[0], layout.buffers[0]);
    EXPECT_EQ(plugin->outputs[0], layout.buffers[1]);
}

TEST_F(Vst3Process, InPlaceGivesTheSameOutputAsSeparateBuffers)
{
    BusLayout layout;
    layoutInit(layout, {1}, {1});
    layout.channels[1] = layout.channels[0];
    process(layout);
    EXPECT_EQ(std::memcmp(layout.buffers[0], filtered, sizeof filtered), 0);
}

TEST_F(Vst3Process, BusesWithoutChannelsTakeNoSlot)
{
    BusLayout layout;
    layoutInit(layout, {0, 1}, {0, 1});
    process(layout);
    EXPECT_EQ(plugin->inputs[0], layout.buffers[0]) << "the channel of the second input bus";
    EXPECT_EQ(std::memcmp(layout.buffers[1], filtered, sizeof filtered), 0);
}

// Surplus output channels get silence; surplus input channels are not read.
// The gathering writes only the one slot each way: the fields behind the two
// arrays keep their values.
TEST_F(Vst3Process, SurplusOutputChannelsGetSilence)
{
    struct Case {
        const char* name;
        std::initializer_list<int> inputs, outputs;
        int firstOutput;  // buffer index of the first output channel
    };
    const Case cases[] = {
        {"stereo in, stereo out", {2}, {2}, 2},
        {"mono in, two stereo outs", {1}, {2, 2}, 1},
        {"two mono ins, mono and stereo outs", {1, 1}, {1, 2}, 2},
        {"empty out bus first", {1}, {0, 3}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        component()->vtbl->setActive(component(), 1);
        BusLayout layout;
        layoutInit(layout, c.inputs, c.outputs);
        process(layout);
        EXPECT_EQ(std::memcmp(layout.buffers[c.firstOutput], filtered, sizeof filtered), 0);
        for (int ch = c.firstOutput + 1; ch < layout.usedChannels; ++ch)
            EXPECT_TRUE(allEqual(layout.buffers[ch], layoutSamples, 0.0f)) << "output channel " << ch;
        for (int ch = 0; ch < c.firstOutput; ++ch)
            EXPECT_EQ(layout.buffers[ch][5], signal(5)) << "input channel " << ch;
        EXPECT_EQ(plugin->busesActive, 1);
        EXPECT_EQ(plugin->inputActive, 1);
        EXPECT_EQ(plugin->outputActive, 1);
        EXPECT_EQ(plugin->mem, nullptr);
    }
}

// ---------------------------------------------------------------------------
// Silence

TEST_F(Vst3Process, InactiveBusesGetSilenceOnEveryOutputChannelAndTheIntakeStillRuns)
{
    deactivateBuses();
    keepEngine();
    BusLayout layout;
    layoutInit(layout, {1}, {2, 2}, 40);
    ParamChanges changes;
    paramChangesInit(changes);
    ParamQueue queue;
    paramQueueInit(queue, qId);
    paramQueueAdd(queue, 0, 1.0);
    paramChangesAdd(changes, &queue);
    layout.data.inputParameterChanges = asChanges(changes);

    EXPECT_EQ(process(layout), kResultOk);
    for (int ch = 1; ch < 5; ++ch) {
        EXPECT_TRUE(allEqual(layout.buffers[ch], 40, 0.0f)) << ch;
        EXPECT_TRUE(allEqual(layout.buffers[ch] + 40, layoutSamples - 40, outputMarker)) << ch;
    }
    EXPECT_EQ(layout.buffers[0][7], signal(7)) << "the input is not touched";
    EXPECT_EQ(changes.countCalls, 2);
    EXPECT_EQ(plugin->core.paramValues[1], 10.0f);
    EXPECT_EQ(engineQ(), 10.0f);
    plugin->core.engine.filterCoeffs.q = engineBefore.filterCoeffs.q;
    EXPECT_TRUE(engineUnchanged()) << "the filter does not advance";
}

TEST_F(Vst3Process, ABlockOfNoSamplesRunsBothIntakesAndTouchesNoSample)
{
    for (bool active : {true, false}) {
        SCOPED_TRACE(active ? "active" : "inactive");
        if (!active)
            deactivateBuses();
        keepEngine();
        BusLayout layout;
        layoutInit(layout, {1}, {1}, 0);
        ParamChanges changes;
        paramChangesInit(changes);
        layout.data.inputParameterChanges = asChanges(changes);
        EXPECT_EQ(process(layout), kResultOk);
        EXPECT_EQ(changes.countCalls, 2);
        EXPECT_TRUE(allEqual(layout.buffers[1], layoutSamples, outputMarker));
        EXPECT_EQ(layout.buffers[0][3], signal(3));
        EXPECT_TRUE(engineUnchanged());
    }
}

// ---------------------------------------------------------------------------
// Outside the host contract: nothing is read or written through a null pointer,
// the engine runs only on channels this call gathered, and every output channel
// that can be written and is not filtered gets silence.

struct BadCallCase {
    const char* name;
    void (*spoil)(BusLayout& layout);
    bool outputSilenced;  // false: the output keeps its marker
};

const BadCallCase badCalls[] = {
    {"no input buses", [](BusLayout& l) { l.data.numInputs = 0; }, true},
    {"negative input bus count", [](BusLayout& l) { l.data.numInputs = -2; }, true},
    {"null input bus array", [](BusLayout& l) { l.data.inputs = nullptr; }, true},
    {"null input channel array", [](BusLayout& l) { l.inputs[0].channelBuffers32 = nullptr; }, true},
    {"null input channel", [](BusLayout& l) { l.channels[0] = nullptr; }, true},
    {"negative input channel count", [](BusLayout& l) { l.inputs[0].numChannels = -1; }, true},
    {"no output buses", [](BusLayout& l) { l.data.numOutputs = 0; }, false},
    {"null output bus array", [](BusLayout& l) { l.data.outputs = nullptr; }, false},
    {"null output channel array", [](BusLayout& l) { l.outputs[0].channelBuffers32 = nullptr; }, false},
    {"null output channel", [](BusLayout& l) { l.channels[1] = nullptr; }, false},
    {"negative sample count", [](BusLayout& l) { l.data.numSamples = -5; }, false},
    {"most negative sample count", [](BusLayout& l) { l.data.numSamples = INT32_MIN; }, false},
};

TEST_F(Vst3Process, CallsOutsideTheContractDoNoHarm)
{
    EXPECT_EQ(process(nullptr), kResultOk);
    // A block that filters first, so that the gathered pointers of an earlier
    // call lie in the record: no call below may run the engine on them.
    BusLayout first;
    layoutInit(first, {1}, {1});
    process(first);
    for (const BadCallCase& c : badCalls) {
        for (bool active : {true, false}) {
            SCOPED_TRACE(testing::Message() << c.name << (active ? ", active" : ", inactive"));
            component()->vtbl->activateBus(component(), kAudio, kOutput, 0, active);
            component()->vtbl->setActive(component(), 1);
            keepEngine();
            BusLayout layout;
            layoutInit(layout, {1}, {1});
            c.spoil(layout);
            EXPECT_EQ(process(layout), kResultOk);
            EXPECT_TRUE(engineUnchanged());
            EXPECT_TRUE(allEqual(layout.buffers[1], layoutSamples, c.outputSilenced ? 0.0f : outputMarker));
        }
    }
}

}  // namespace
