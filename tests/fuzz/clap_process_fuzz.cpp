// Drives the CLAP instance with whatever a host might pass: any port layout
// (no ports, null channel arrays and channels, empty and surplus ports and
// channels, in place or not), any frame count, any events (every space and
// type, any size, time, id and value, in any order, null entries), between
// loads of arbitrary bytes through streams that move a few bytes at a time,
// saves, resets, flushes and reactivations. Every buffer and every event is
// allocated to its exact size, so AddressSanitizer sees any byte read or
// written outside it.
//
// Besides the sanitizers the target checks what must hold after every call:
// the status says whether the block could be filtered, the caller's
// floating-point mode is back, the values agree on every side and lie in their
// ranges, no event is sent, and every output sample is finite.
#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "clap/instance.h"
#include "clap/plugin_factory.h"
#include "host/clap_objects.h"
#include "processor/fp_registers.h"
#include "support/param_ids.h"
#include "fuzz_value.h"

namespace {

constexpr float outputMarker = 77.0f;
constexpr clap_id knownIds[] = {cutoffId, qId};
constexpr int maxEvents = 12;

void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

// Events exactly as made, each in a block of its own size.
struct Events {
    clap_input_events_t list;
    std::vector<std::unique_ptr<unsigned char[]>> blocks;
    std::vector<const clap_event_header_t*> items;
};

uint32_t eventsSize(const clap_input_events_t* self)
{
    return static_cast<uint32_t>(static_cast<const Events*>(self->ctx)->items.size());
}

const clap_event_header_t* eventsGet(const clap_input_events_t* self, uint32_t index)
{
    return static_cast<const Events*>(self->ctx)->items[index];
}

void makeEvents(FuzzedDataProvider& fuzz, Events& events, uint32_t frames)
{
    events.list = {&events, eventsSize, eventsGet};
    const int count = fuzz.ConsumeIntegralInRange(0, maxEvents);
    for (int e = 0; e < count; ++e) {
        if (fuzz.ConsumeProbability<float>() < 0.05f) {
            events.items.push_back(nullptr);
            continue;
        }
        clap_event_param_value_t event{};
        const bool likely = fuzz.ConsumeProbability<float>() < 0.8f;
        event.header.size = likely ? sizeof event : fuzz.ConsumeIntegralInRange<uint32_t>(16, 80);
        event.header.time = fuzz.ConsumeIntegralInRange<uint32_t>(0, frames + 2);
        event.header.space_id = likely ? CLAP_CORE_EVENT_SPACE_ID : fuzz.ConsumeIntegral<uint16_t>();
        event.header.type = likely ? CLAP_EVENT_PARAM_VALUE : fuzz.ConsumeIntegralInRange<uint16_t>(0, 14);
        event.param_id = likely ? knownIds[fuzz.ConsumeIntegralInRange(0, 1)] : fuzz.ConsumeIntegral<clap_id>();
        event.note_id = -1;
        event.port_index = event.channel = event.key = -1;
        event.value = fuzzValue(fuzz);
        auto& block = events.blocks.emplace_back(new unsigned char[event.header.size]);
        std::memcpy(block.get(), &event, std::min<std::size_t>(event.header.size, sizeof event));
        events.items.push_back(reinterpret_cast<const clap_event_header_t*>(block.get()));
    }
}

struct Block {
    std::vector<std::vector<float>> buffers;
    std::vector<std::vector<float*>> channelArrays;
    std::vector<clap_audio_buffer_t> inputs, outputs;
    Events events;
    clap_process_t process;
};

float* newBuffer(Block& block, std::size_t frames, float fill)
{
    block.buffers.emplace_back(frames, fill);
    return block.buffers.back().data();
}

void makePorts(FuzzedDataProvider& fuzz, Block& block, std::vector<clap_audio_buffer_t>& ports, uint32_t frames,
               bool input)
{
    ports.resize(static_cast<std::size_t>(fuzz.ConsumeIntegralInRange(0, 3)));
    for (clap_audio_buffer_t& port : ports) {
        port = {};
        port.channel_count = fuzz.ConsumeIntegralInRange<uint32_t>(0, 4);
        if (fuzz.ConsumeProbability<float>() < 0.1f)
            continue;  // no 32-bit channels
        std::vector<float*>& channels = block.channelArrays.emplace_back();
        for (uint32_t c = 0; c < port.channel_count; ++c) {
            const int kind = fuzz.ConsumeIntegralInRange(0, 9);
            if (kind == 0) {
                channels.push_back(nullptr);
            } else if (kind == 1 && !input && !block.inputs.empty() && block.inputs[0].data32 != nullptr &&
                       block.inputs[0].channel_count > 0) {
                channels.push_back(block.inputs[0].data32[0]);  // in place
            } else {
                float* buffer = newBuffer(block, frames, input ? 0.0f : outputMarker);
                for (uint32_t i = 0; input && i < frames; ++i)
                    buffer[i] = fuzz.ConsumeFloatingPointInRange(-1.0f, 1.0f);
                channels.push_back(buffer);
            }
        }
        port.data32 = channels.empty() ? nullptr : channels.data();
    }
}

void makeBlock(FuzzedDataProvider& fuzz, Block& block)
{
    const uint32_t frames = fuzz.ConsumeIntegralInRange<uint32_t>(0, 1100);
    block.buffers.reserve(64);
    block.channelArrays.reserve(16);
    makePorts(fuzz, block, block.inputs, frames, true);
    makePorts(fuzz, block, block.outputs, frames, false);
    makeEvents(fuzz, block.events, frames);
    block.process = {};
    block.process.steady_time = -1;
    block.process.frames_count = frames;
    block.process.audio_inputs = block.inputs.empty() ? nullptr : block.inputs.data();
    block.process.audio_outputs = block.outputs.empty() ? nullptr : block.outputs.data();
    block.process.audio_inputs_count = static_cast<uint32_t>(block.inputs.size());
    block.process.audio_outputs_count = static_cast<uint32_t>(block.outputs.size());
    block.process.in_events = fuzz.ConsumeProbability<float>() < 0.05f ? nullptr : &block.events.list;
}

// Whether the block had a first input and output channel to filter between.
bool filterable(const Block& block)
{
    auto first = [](const std::vector<clap_audio_buffer_t>& ports) {
        return !ports.empty() && ports[0].channel_count > 0 && ports[0].data32 != nullptr &&
               ports[0].data32[0] != nullptr;
    };
    return first(block.inputs) && first(block.outputs);
}

bool inRange(std::size_t row, float value)
{
    const ParameterData& data = parameterInData[row];
    return value >= data.min && value <= data.max;
}

// With nothing else holding the lock, every call settles: the values agree.
void checkValues(const ClapPlugin& plugin)
{
    check(plugin.core.syncLock == 0 && plugin.core.stateChanged == 0);
    for (std::size_t row = 0; row < parameterCount; ++row) {
        check(inRange(row, plugin.core.paramValues[row]));
        check(plugin.core.stateValues[row] == plugin.core.paramValues[row]);
    }
    check(plugin.core.engine.filterCoeffs.cutoff == plugin.core.paramValues[0]);
    check(plugin.core.engine.filterCoeffs.q == plugin.core.paramValues[1]);
}

void checkOutputs(const Block& block)
{
    for (const clap_audio_buffer_t& port : block.outputs) {
        for (uint32_t c = 0; port.data32 != nullptr && c < port.channel_count; ++c) {
            const float* channel = port.data32[c];
            for (uint32_t i = 0; channel != nullptr && i < block.process.frames_count; ++i)
                check(std::isfinite(channel[i]));
        }
        check(port.constant_mask == 0);
    }
}

void load(FuzzedDataProvider& fuzz, const clap_plugin_t* plugin)
{
    const std::size_t size = fuzz.ConsumeIntegralInRange<std::size_t>(0, 12);
    std::vector<unsigned char> bytes = fuzz.ConsumeBytes<unsigned char>(size);
    ClapInStream stream;
    clapInStreamInit(stream, bytes, fuzz.ConsumeIntegralInRange<std::size_t>(0, 9));
    clapStateTable.load(plugin, &stream.stream);
}

void save(FuzzedDataProvider& fuzz, const clap_plugin_t* plugin)
{
    ClapOutStream stream;
    clapOutStreamInit(stream, fuzz.ConsumeIntegralInRange<std::size_t>(0, 9));
    check(clapStateTable.save(plugin, &stream.stream) && stream.bytes.size() == 8);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    FuzzedDataProvider fuzz(bytes, size);
    ClapHost host;
    clapHostInit(host);
    ClapEventSink sink;
    clapEventSinkInit(sink);
    const clap_plugin_t* plugin = clapFactory.create_plugin(&clapFactory, &host.host, clapDescriptor.id);
    check(plugin->init(plugin));
    const double rates[] = {22050.5, 44100.0, 48000.0, 192000.0};
    const double rate = rates[fuzz.ConsumeIntegralInRange(0, 3)];
    check(plugin->activate(plugin, rate, 1, 1100));
    check(plugin->start_processing(plugin));
    ClapPlugin& record = *clapPluginOf(plugin);

    const uint64_t entryMode = fpControl();
    for (int call = fuzz.ConsumeIntegralInRange(1, 6); call > 0 && fuzz.remaining_bytes() > 0; --call) {
        switch (fuzz.ConsumeIntegralInRange(0, 11)) {
        case 0: load(fuzz, plugin); break;
        case 1: save(fuzz, plugin); break;
        case 2: plugin->reset(plugin); break;
        case 3: {
            plugin->stop_processing(plugin);
            plugin->deactivate(plugin);
            Events events;
            makeEvents(fuzz, events, 0);
            clapParamsTable.flush(plugin, &events.list, &sink.list);
            check(plugin->activate(plugin, rate, 1, 1100));
            check(plugin->start_processing(plugin));
            break;
        }
        default: break;
        }
        Block block;
        makeBlock(fuzz, block);
        block.process.out_events = &sink.list;
        const clap_process_status status = plugin->process(plugin, &block.process);
        check(status == (filterable(block) || block.process.frames_count == 0 ? CLAP_PROCESS_CONTINUE
                                                                              : CLAP_PROCESS_ERROR));
        check((fpControl() & flushBits) == (entryMode & flushBits));
        checkValues(record);
        checkOutputs(block);
    }
    check(plugin->process(plugin, nullptr) == CLAP_PROCESS_ERROR);
    plugin->stop_processing(plugin);
    plugin->deactivate(plugin);
    plugin->destroy(plugin);
    check(sink.pushed == 0);
    check(host.extensionQueries + host.restartRequests + host.processRequests + host.callbackRequests == 0);
    return 0;
}
