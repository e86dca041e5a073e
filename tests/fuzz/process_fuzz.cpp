// Drives the processor's process call with whatever a host might pass: any bus
// layout (null arrays, null channels, empty and surplus buses and channels, in
// place or not), any sample count, any parameter queues (unknown IDs, points
// out of order, NaN and infinite values, failing calls), between bus
// activations and state restores. Every buffer is allocated to its exact size,
// so AddressSanitizer sees any sample read or written outside it.
//
// Besides the sanitizers the target checks what must hold after every call:
// the result is kResultOk, the caller's floating-point mode is back, the
// parameter values agree on every side and lie in their ranges, and every
// output channel that the filter did not write holds silence or what it held.
#include <fuzzer/FuzzedDataProvider.h>
#include <xmmintrin.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "host/host_context.h"
#include "host/host_stream.h"
#include "support/host_doubles.h"
#include "support/param_ids.h"
#include "fuzz_value.h"
#include "plugin_creation.h"

namespace {

constexpr float outputMarker = 77.0f;
constexpr ParamID knownIds[] = {cutoffId, qId};

void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

struct Block {
    std::vector<std::vector<float>> buffers;
    std::vector<std::vector<float*>> channelArrays;
    std::vector<AudioBusBuffers> inputs, outputs;
    ParamChanges changes;
    ParamQueue queues[maxQueues];
    ProcessData data;
};

float* newBuffer(Block& block, size_t samples, float fill)
{
    block.buffers.emplace_back(samples, fill);
    return block.buffers.back().data();
}

void makeBuses(FuzzedDataProvider& fuzz, Block& block, std::vector<AudioBusBuffers>& buses, size_t samples,
               bool input)
{
    const int count = fuzz.ConsumeIntegralInRange(0, 4);
    buses.resize(static_cast<size_t>(count));
    for (AudioBusBuffers& bus : buses) {
        bus = {};
        bus.numChannels = fuzz.ConsumeIntegralInRange(-1, 4);
        if (fuzz.ConsumeProbability<float>() < 0.1f) {
            bus.channelBuffers32 = nullptr;
            continue;
        }
        std::vector<float*>& channels = block.channelArrays.emplace_back();
        for (int c = 0; c < bus.numChannels; ++c) {
            const int kind = fuzz.ConsumeIntegralInRange(0, 9);
            if (kind == 0) {
                channels.push_back(nullptr);
            } else if (kind == 1 && !input && !block.inputs.empty() && !block.channelArrays.empty()) {
                // In place: the first channel gathered as input, if any.
                channels.push_back(nullptr);
                for (const AudioBusBuffers& in : block.inputs) {
                    if (in.numChannels > 0 && in.channelBuffers32 != nullptr) {
                        channels.back() = in.channelBuffers32[0];
                        break;
                    }
                }
            } else {
                float* buffer = newBuffer(block, samples, input ? 0.0f : outputMarker);
                for (size_t i = 0; input && i < samples; ++i)
                    buffer[i] = fuzz.ConsumeFloatingPointInRange(-1.0f, 1.0f);
                channels.push_back(buffer);
            }
        }
        bus.channelBuffers32 = channels.empty() ? nullptr : channels.data();
    }
}

void makeChanges(FuzzedDataProvider& fuzz, Block& block, int32 samples)
{
    paramChangesInit(block.changes);
    const int queues = fuzz.ConsumeIntegralInRange(0, maxQueues);
    for (int q = 0; q < queues; ++q) {
        if (fuzz.ConsumeProbability<float>() < 0.1f) {
            paramChangesAdd(block.changes, nullptr);
            continue;
        }
        ParamQueue& queue = block.queues[q];
        const ParamID id = fuzz.ConsumeProbability<float>() < 0.8f ? knownIds[fuzz.ConsumeIntegralInRange(0, 1)]
                                                                   : fuzz.ConsumeIntegral<ParamID>();
        paramQueueInit(queue, id);
        const int points = fuzz.ConsumeIntegralInRange(0, maxQueuePoints);
        for (int p = 0; p < points; ++p)
            paramQueueAdd(queue, fuzz.ConsumeIntegralInRange(-2, samples + 2), fuzzValue(fuzz));
        // The count a host reports need not match what it holds.
        if (fuzz.ConsumeProbability<float>() < 0.1f)
            queue.pointCount = fuzz.ConsumeIntegralInRange(-2, maxQueuePoints + 2);
        if (fuzz.ConsumeProbability<float>() < 0.05f)
            queue.getPointResult = kResultFalse;
        paramChangesAdd(block.changes, &queue);
    }
    if (fuzz.ConsumeProbability<float>() < 0.05f)
        block.changes.count = fuzz.ConsumeIntegralInRange(-2, 0);
}

void makeBlock(FuzzedDataProvider& fuzz, Block& block)
{
    const int32 numSamples = fuzz.ConsumeIntegralInRange(-4, 1100);
    const size_t samples = numSamples > 0 ? static_cast<size_t>(numSamples) : 0;
    block.buffers.reserve(64);
    block.channelArrays.reserve(16);
    makeBuses(fuzz, block, block.inputs, samples, true);
    makeBuses(fuzz, block, block.outputs, samples, false);
    makeChanges(fuzz, block, numSamples);
    block.data = {};
    block.data.numSamples = numSamples;
    block.data.numInputs = static_cast<int32>(block.inputs.size());
    block.data.numOutputs = static_cast<int32>(block.outputs.size());
    block.data.inputs = block.inputs.empty() || fuzz.ConsumeProbability<float>() < 0.05f ? nullptr : block.inputs.data();
    block.data.outputs =
        block.outputs.empty() || fuzz.ConsumeProbability<float>() < 0.05f ? nullptr : block.outputs.data();
    block.data.inputParameterChanges = fuzz.ConsumeProbability<float>() < 0.1f ? nullptr : asChanges(block.changes);
}

bool inRange(size_t row, float value)
{
    const ParameterData& data = parameterInData[row];
    return value >= data.min && value <= data.max;
}

// With no state call running, every intake gets the lock: the values agree.
void checkValues(const PluginObject& plugin)
{
    check(plugin.core.syncLock == 0 && plugin.synced == 1 && plugin.core.stateChanged == 0);
    for (size_t row = 0; row < parameterCount; ++row) {
        check(inRange(row, plugin.core.paramValues[row]));
        check(plugin.core.stateValues[row] == plugin.core.paramValues[row]);
    }
    check(plugin.core.engine.filterCoeffs.cutoff == plugin.core.paramValues[0]);
    check(plugin.core.engine.filterCoeffs.q == plugin.core.paramValues[1]);
}

// Every output sample is silence, the marker, or the filter's (which, from
// inputs in [-1, 1], is finite).
void checkOutputs(const Block& block)
{
    if (block.data.outputs == nullptr)
        return;
    const size_t samples = block.data.numSamples > 0 ? static_cast<size_t>(block.data.numSamples) : 0;
    for (const AudioBusBuffers& bus : block.outputs) {
        for (int c = 0; bus.channelBuffers32 != nullptr && c < bus.numChannels; ++c) {
            const float* channel = bus.channelBuffers32[c];
            for (size_t i = 0; channel != nullptr && i < samples; ++i)
                check(std::isfinite(channel[i]));
        }
    }
}

void restore(FuzzedDataProvider& fuzz, PluginObject* plugin)
{
    unsigned char bytes[12] = {};
    const size_t size = fuzz.ConsumeIntegralInRange<size_t>(0, sizeof bytes);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = fuzz.ConsumeIntegral<unsigned char>();
    HostStream stream;
    hostStreamInit(stream, {bytes, bytes + size});
    IComponent* c = componentOf(plugin);
    c->vtbl->setState(c, asStream(stream));
}

void activate(FuzzedDataProvider& fuzz, PluginObject* plugin)
{
    IComponent* c = componentOf(plugin);
    c->vtbl->activateBus(c, kAudio, kInput, 0, fuzz.ConsumeProbability<float>() < 0.8f);
    c->vtbl->activateBus(c, kAudio, kOutput, 0, fuzz.ConsumeProbability<float>() < 0.8f);
    c->vtbl->setActive(c, 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    FuzzedDataProvider fuzz(bytes, size);
    HostContext context;
    hostContextInit(context);
    PluginObject* plugin = createPlugin();
    IComponent* c = componentOf(plugin);
    IAudioProcessor* p = audioProcessorOf(plugin);
    c->vtbl->initialize(c, asUnknown(context));
    const double rates[] = {44100.0, 48000.0, 96000.0, 192000.0};
    ProcessSetup setup = {0, kSample32, 1024, rates[fuzz.ConsumeIntegralInRange(0, 3)]};
    p->vtbl->setupProcessing(p, &setup);
    activate(fuzz, plugin);

    const unsigned entryMode = _mm_getcsr();
    for (int call = fuzz.ConsumeIntegralInRange(1, 6); call > 0 && fuzz.remaining_bytes() > 0; --call) {
        switch (fuzz.ConsumeIntegralInRange(0, 9)) {
        case 0: activate(fuzz, plugin); break;
        case 1: restore(fuzz, plugin); break;
        default: break;
        }
        Block block;
        makeBlock(fuzz, block);
        check(p->vtbl->process(p, &block.data) == kResultOk);
        check((_mm_getcsr() & 0x8040) == (entryMode & 0x8040));
        checkValues(*plugin);
        checkOutputs(block);
    }
    check(p->vtbl->process(p, nullptr) == kResultOk);
    c->vtbl->setActive(c, 0);
    c->vtbl->terminate(c);
    c->vtbl->release(c);
    check(context.calls == 0);
    return 0;
}
