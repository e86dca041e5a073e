/*
 * Plays the host for the tests: it lays out blocks, takes a processor from initialize to active
 * and on to its release, and sends blocks through process. SetUp only creates the processor, so
 * startPlugin has to run before the first block. TearDown hands it to finishPlugin, which copes
 * with a processor that was never initialised, and checks the context's call count last, so that
 * calls made while shutting down count too.
 */
#include "plugin_fixture.h"

#include <cstring>

void monoBlockInit(MonoBlock& block, int32 numSamples)
{
    std::memset(&block, 0, sizeof block);
    for (float& sample : block.output)
        sample = outputMarker;
    // The block points into itself, so a plain copy would still use the buffers of the original.
    block.inputChannels[0] = block.input;
    block.outputChannels[0] = block.output;
    block.inputBus.numChannels = 1;
    block.inputBus.channelBuffers32 = block.inputChannels;
    block.outputBus.numChannels = 1;
    block.outputBus.channelBuffers32 = block.outputChannels;
    paramChangesInit(block.changes);
    block.data.processMode = 0;
    block.data.symbolicSampleSize = kSample32;
    block.data.numSamples = numSamples;
    block.data.numInputs = 1;
    block.data.numOutputs = 1;
    block.data.inputs = &block.inputBus;
    block.data.outputs = &block.outputBus;
    block.data.inputParameterChanges = asChanges(block.changes);
}

void startPlugin(PluginObject* plugin, FUnknown* context)
{
    IComponent* c = componentOf(plugin);
    IAudioProcessor* p = audioProcessorOf(plugin);
    ASSERT_EQ(c->vtbl->initialize(c, context), kResultOk);
    ProcessSetup setup = {0, kSample32, maxBlock, 48000.0};
    ASSERT_EQ(p->vtbl->setupProcessing(p, &setup), kResultOk);
    ASSERT_EQ(c->vtbl->activateBus(c, kAudio, kInput, 0, 1), kResultOk);
    ASSERT_EQ(c->vtbl->activateBus(c, kAudio, kOutput, 0, 1), kResultOk);
    // Comes last, because its reset starts the filter from the values and setup in place by then.
    ASSERT_EQ(c->vtbl->setActive(c, 1), kResultOk);
}

void finishPlugin(PluginObject* plugin)
{
    IComponent* c = componentOf(plugin);
    // Before initialize the scratch pointer is as undefined as every other field.
    if (plugin->context != nullptr) {
        c->vtbl->setActive(c, 0);
        c->vtbl->terminate(c);
    }
    EXPECT_EQ(c->vtbl->release(c), 0u);
}

void ProcessorTest::SetUp()
{
    hostContextInit(context);
    plugin = createPlugin();
    ASSERT_NE(plugin, nullptr);
}

void ProcessorTest::TearDown()
{
    // TearDown runs even when the ASSERT in SetUp has failed.
    if (plugin == nullptr)
        return;
    finishPlugin(plugin);
    EXPECT_EQ(context.calls, 0) << "the host context is only stored";
}

tresult ProcessorTest::process(MonoBlock& block)
{
    return processor()->vtbl->process(processor(), &block.data);
}

void ProcessorTest::automate(ParamID id, ParamValue normalised)
{
    MonoBlock block;
    monoBlockInit(block, 32);
    HostParamChanges changes;
    // Room for the one queue. This list replaces the block's own, and its point at offset 0 is
    // taken ahead of the block.
    hostChangesInit(changes, 1);
    EXPECT_TRUE(hostChangesAddPoint(changes, id, 0, normalised));
    block.data.inputParameterChanges = asChanges(changes);
    EXPECT_EQ(process(block), kResultOk);
}
