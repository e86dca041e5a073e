// The LV2 instance and the VST3 processor, made from the same engine and
// parameter tables, give the same output bits for the same parameter script
// at block edges. The VST3 side gets each value as a host gets it there: the
// plain value turned normalised as its controller turns it (in double
// precision), sent as a point at offset 0, and turned plain again by the
// processor before it is narrowed to a float. The LV2 side gets the plain
// value as a float in its control port. Both start settled: the VST3 processor
// takes the first values in before its activation, the LV2 instance at its
// first run after activate.
#include <algorithm>
#include <iterator>
#include <vector>

#include "lv2_fixture.h"
#include "processor/plugin_fixture.h"
#include "support/fingerprint.h"

namespace {

using Lv2SameBitsAsVst3 = Lv2InstanceTest;

struct ScriptBlock {
    uint32_t frames;
    float cutoff;
    float q;
};

// Settings at block edges: other values than the defaults to start from, the
// defaults, the bounds, values beyond them, a block of one sample and one of
// none, and values that no short decimal writes.
constexpr ScriptBlock script[] = {
    {64, 440.0f, 3.0f},
    {1, 1000.0f, 0.5f},
    {128, 50.0f, 10.0f},
    {512, 20000.0f, 0.5f},
    {300, 632.455532f, 5.25f},
    {0, 440.0f, 2.0f},
    {17, 19999.99f, 9.99f},
    {256, 25000.0f, 0.1f},
    {512, 20.0f, 7.3f},
    {200, 1234.5678f, 0.75f},
    {512, 1234.5678f, 0.75f},
};

// A VST3 processor driven by a host: initialised, set up for 48000 Hz, both
// buses active.
class Vst3Side {
public:
    Vst3Side()
    {
        hostContextInit(context);
        plugin = createPlugin();
        component()->vtbl->initialize(component(), asUnknown(context));
        ProcessSetup setup = {0, kSample32, maxBlock, lv2TestRate};
        processor()->vtbl->setupProcessing(processor(), &setup);
        component()->vtbl->activateBus(component(), kAudio, kInput, 0, 1);
        component()->vtbl->activateBus(component(), kAudio, kOutput, 0, 1);
    }
    ~Vst3Side() { finishPlugin(plugin); }
    void activate() { component()->vtbl->setActive(component(), 1); }

    // One block with the values as points at offset 0. The output starts as
    // zeros, not as the LV2 fixture's marker, so that output neither side
    // wrote does not compare equal.
    std::vector<float> process(const std::vector<float>& in, const ScriptBlock& block)
    {
        MonoBlock buffers;
        monoBlockInit(buffers, static_cast<int32>(block.frames));
        std::copy(in.begin(), in.end(), buffers.input);
        std::fill(std::begin(buffers.output), std::end(buffers.output), 0.0f);
        HostParamChanges changes;
        hostChangesInit(changes, 2);
        hostChangesAddPoint(changes, cutoffId, 0, paramPlainToNorm(parameterInData[0], block.cutoff));
        hostChangesAddPoint(changes, qId, 0, paramPlainToNorm(parameterInData[1], block.q));
        buffers.data.inputParameterChanges = asChanges(changes);
        processor()->vtbl->process(processor(), &buffers.data);
        return {buffers.output, buffers.output + block.frames};
    }

private:
    IComponent* component() { return componentOf(plugin); }
    IAudioProcessor* processor() { return audioProcessorOf(plugin); }
    HostContext context;
    PluginObject* plugin;
};

TEST_F(Lv2SameBitsAsVst3, AScriptAtBlockEdgesGivesTheVst3ProcessorsBits)
{
    Vst3Side vst3;
    // The first values reach the processor in a block of no samples before its
    // activation: a host's parameter flush.
    vst3.process({}, {0, script[0].cutoff, script[0].q});
    vst3.activate();
    cutoff = script[0].cutoff;
    q = script[0].q;
    activate();

    uint32_t start = 0;
    for (const ScriptBlock& block : script) {
        SCOPED_TRACE(testing::Message() << "block from sample " << start << ": " << block.cutoff << " Hz, Q "
                                        << block.q);
        std::vector<float> samples(block.frames);
        for (uint32_t i = 0; i < block.frames; ++i)
            samples[i] = lv2TestNoise(start + i);
        input = samples;
        cutoff = block.cutoff;
        q = block.q;
        run(block.frames);
        const std::vector<float> expected = vst3.process(samples, block);
        ASSERT_EQ(fingerprint(output), fingerprint(expected));
        start += block.frames;
    }
}

}  // namespace
