// A processor as the factory creates it, a host that drives it through its
// interfaces, and the buffers of one mono block. The host's objects are the
// host library's, but where a test needs what the doubles of
// support/host_doubles.h and support/memory_stream.h add.
#pragma once

#include <gtest/gtest.h>

#include "host/host_context.h"
#include "host/host_stream.h"
#include "host/param_changes.h"
#include "plugin_creation.h"
#include "support/host_doubles.h"
#include "support/param_ids.h"
#include "support/stream_bytes.h"

inline constexpr int32 maxBlock = 512;

// One block as a host lays it out: one mono input bus, one mono output bus, and
// the parameter changes, empty; a test that sends only points in offset order,
// one queue per parameter, points data.inputParameterChanges at a
// HostParamChanges instead.
struct MonoBlock {
    float input[maxBlock];
    float output[maxBlock];
    float* inputChannels[1];
    float* outputChannels[1];
    AudioBusBuffers inputBus;
    AudioBusBuffers outputBus;
    ParamChanges changes;
    ProcessData data;
};

// numSamples samples of input (zeros), output filled with a marker value.
void monoBlockInit(MonoBlock& block, int32 numSamples);
inline constexpr float outputMarker = 123.0f;

// What a host does before the first block: initialize, setupProcessing at 48000
// Hz, both buses active, setActive(true). And what it does at the end:
// setActive(false), terminate, and the release of its one reference.
void startPlugin(PluginObject* plugin, FUnknown* context);
void finishPlugin(PluginObject* plugin);

// A processor that the host has initialised, set up for 48000 Hz, and, unless
// told otherwise, activated with both buses.
class ProcessorTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    void startProcessing() { startPlugin(plugin, asUnknown(context)); }
    tresult process(MonoBlock& block);
    // Through a HostStream, or a MemoryStream where the test needs its switches
    // or its log.
    template <class Stream>
    tresult setState(Stream& stream)
    {
        return component()->vtbl->setState(component(), asStream(stream));
    }
    template <class Stream>
    tresult getState(Stream& stream)
    {
        return component()->vtbl->getState(component(), asStream(stream));
    }
    // Runs a block of silence with a single point for id at offset 0.
    void automate(ParamID id, ParamValue normalised);

    IComponent* component() { return componentOf(plugin); }
    IAudioProcessor* processor() { return audioProcessorOf(plugin); }
    float engineCutoff() const { return plugin->core.engine.filterCoeffs.cutoff; }
    float engineQ() const { return plugin->core.engine.filterCoeffs.q; }

    PluginObject* plugin = nullptr;
    HostContext context;
};

// The same processor, started: ready for blocks.
class StartedProcessorTest : public ProcessorTest {
protected:
    void SetUp() override
    {
        ProcessorTest::SetUp();
        startProcessing();
    }
};
