// The process call: each change at its sample, so that a change inside a block
// sounds as the block split there; the events it passes over; the port layouts
// a host may pass; and the frame of the flush mode around it.
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <limits>

#include "processor/flush_cases.h"
#include "processor/fp_registers.h"
#include "clap_fixture.h"

namespace {

constexpr uint32_t frames = 256;
constexpr float outputMarker = 123.0f;

using ClapProcess = ProcessingClapTest;

// A change and the parameterInData row it moves.
struct Change {
    std::size_t row;
    clap_id id;
    double value;
    uint32_t time;
};

// The engine alone, given the changes between the runs, in time order.
std::vector<float> expectedOutput(const std::vector<float>& input, std::initializer_list<Change> changes)
{
    Reference reference;
    std::vector<float> output;
    std::size_t done = 0;
    for (const Change& c : changes) {
        const std::vector<float> part = reference.run(input, done, c.time - done);
        output.insert(output.end(), part.begin(), part.end());
        reference.set(c.row, plainOf(c.row, c.value));
        done = c.time;
    }
    const std::vector<float> rest = reference.run(input, done, input.size() - done);
    output.insert(output.end(), rest.begin(), rest.end());
    return output;
}

// An event list exactly as given, in any order and with any entry (null ones
// among them), where the host library's list keeps its events in time order.
struct RawEvents {
    clap_input_events_t list;
    std::vector<const clap_event_header_t*> items;

    RawEvents()
    {
        list.ctx = this;
        list.size = [](const clap_input_events_t* self) {
            return static_cast<uint32_t>(static_cast<RawEvents*>(self->ctx)->items.size());
        };
        list.get = [](const clap_input_events_t* self, uint32_t index) {
            return static_cast<RawEvents*>(self->ctx)->items[index];
        };
    }
};

clap_event_param_value_t valueEvent(clap_id id, double value, uint32_t time)
{
    clap_event_param_value_t event{};
    event.header = {sizeof event, time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0};
    event.param_id = id;
    event.note_id = -1;
    event.port_index = event.channel = event.key = -1;
    event.value = value;
    return event;
}

// One block through a list of its own.
clap_process_status processWith(const clap_plugin_t* plugin, const clap_input_events_t* list, const float* in,
                                 float* out, uint32_t count)
{
    float* input = const_cast<float*>(in);
    clap_audio_buffer_t inPort{&input, nullptr, 1, 0, 0};
    clap_audio_buffer_t outPort{&out, nullptr, 1, 0, 0};
    const clap_process_t block{-1, count, nullptr, &inPort, &outPort, 1, 1, list, nullptr};
    return plugin->process(plugin, &block);
}

// ---------------------------------------------------------------------------
// Changes at their samples

TEST_F(ClapProcess, WithoutChangesIsTheEngineAlone)
{
    const std::vector<float> input = testSignal(frames);
    EXPECT_EQ(run(input, frames), expectedOutput(input, {}));
}

TEST_F(ClapProcess, AChangeTakesEffectAtItsSample)
{
    struct Case {
        const char* what;
        std::initializer_list<Change> changes;
    };
    const Case cases[] = {
        {"at the start", {{0, cutoffId, 0.2, 0}}},
        {"after one sample", {{0, cutoffId, 0.2, 1}}},
        {"in the middle", {{1, qId, 0.8, 117}}},
        {"on the last sample", {{0, cutoffId, 0.9, frames - 1}}},
        {"two at one time", {{0, cutoffId, 0.2, 64}, {1, qId, 0.6, 64}}},
        {"one after another", {{0, cutoffId, 0.2, 10}, {0, cutoffId, 0.7, 90}, {1, qId, 1.0, 200}}},
    };
    const std::vector<float> input = testSignal(frames);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        renew();
        startProcessing();
        for (const Change& change : c.changes)
            addValue(change.id, change.value, change.time);
        std::vector<float> output(frames);
        ASSERT_EQ(process(input.data(), output.data(), frames), CLAP_PROCESS_CONTINUE);
        EXPECT_EQ(output, expectedOutput(input, c.changes));
    }
}

// The same input and changes in one block and in blocks split at the changes:
// the same bits.
TEST_F(ClapProcess, AChangeInsideABlockEqualsSplittingTheBlockThere)
{
    const std::vector<float> input = testSignal(frames);
    addValue(cutoffId, 0.25, 100);
    addValue(qId, 0.75, 180);
    std::vector<float> whole(frames);
    ASSERT_EQ(process(input.data(), whole.data(), frames), CLAP_PROCESS_CONTINUE);

    renew();
    startProcessing();
    std::vector<float> split(frames);
    process(input.data(), split.data(), 100);
    addValue(cutoffId, 0.25);
    process(input.data() + 100, split.data() + 100, 80);
    addValue(qId, 0.75);
    process(input.data() + 180, split.data() + 180, frames - 180);
    EXPECT_EQ(split, whole);
}

// A time past the block takes effect from the next block; one earlier than the
// change before it, where that one did.
TEST_F(ClapProcess, TimesOutsideTheOrderAreHeldToTheBlock)
{
    const std::vector<float> input = testSignal(2 * frames);
    std::vector<float> output(2 * frames);
    addValue(cutoffId, 0.2, frames + 5);
    process(input.data(), output.data(), frames);
    addValue(qId, 0.9, 40);
    process(input.data() + frames, output.data() + frames, frames);
    EXPECT_EQ(output, expectedOutput(input, {{0, cutoffId, 0.2, frames}, {1, qId, 0.9, frames + 40}}));

    renew();
    startProcessing();
    const clap_event_param_value_t late = valueEvent(cutoffId, 0.3, 50);
    const clap_event_param_value_t early = valueEvent(qId, 0.9, 20);
    RawEvents unordered;
    unordered.items = {&late.header, &early.header};
    ASSERT_EQ(processWith(plugin, &unordered.list, input.data(), output.data(), frames), CLAP_PROCESS_CONTINUE);
    output.resize(frames);
    const std::vector<float> first(input.begin(), input.begin() + frames);
    EXPECT_EQ(output, expectedOutput(first, {{0, cutoffId, 0.3, 50}, {1, qId, 0.9, 50}}));
}

// ---------------------------------------------------------------------------
// Events passed over

// None of these changes anything: the output is the block without them, and
// the values stay the defaults.
TEST_F(ClapProcess, PassesOverEventsThatAreNoValueOfItsParameters)
{
    struct Case {
        const char* what;
        void (*change)(clap_event_param_value_t& event);
    };
    const Case cases[] = {
        {"another space", [](clap_event_param_value_t& e) { e.header.space_id = 1; }},
        {"a modulation", [](clap_event_param_value_t& e) { e.header.type = CLAP_EVENT_PARAM_MOD; }},
        {"a gesture", [](clap_event_param_value_t& e) { e.header.type = CLAP_EVENT_PARAM_GESTURE_BEGIN; }},
        {"a note", [](clap_event_param_value_t& e) { e.header.type = CLAP_EVENT_NOTE_ON; }},
        {"a transport", [](clap_event_param_value_t& e) { e.header.type = CLAP_EVENT_TRANSPORT; }},
        {"a MIDI message", [](clap_event_param_value_t& e) { e.header.type = CLAP_EVENT_MIDI; }},
        {"an unknown type", [](clap_event_param_value_t& e) { e.header.type = 999; }},
        {"too short", [](clap_event_param_value_t& e) { e.header.size = sizeof e - 1; }},
        {"an unknown id", [](clap_event_param_value_t& e) { e.param_id = 114; }},
        {"a NaN", [](clap_event_param_value_t& e) { e.value = std::numeric_limits<double>::quiet_NaN(); }},
    };
    const std::vector<float> input = testSignal(frames);
    const std::vector<float> unchanged = expectedOutput(input, {});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        renew();
        startProcessing();
        clap_event_param_value_t event = valueEvent(cutoffId, 0.1, 30);
        c.change(event);
        RawEvents list;
        list.items = {&event.header, nullptr};
        std::vector<float> output(frames);
        ASSERT_EQ(processWith(plugin, &list.list, input.data(), output.data(), frames), CLAP_PROCESS_CONTINUE);
        EXPECT_EQ(output, unchanged);
        EXPECT_EQ(value(cutoffId), 0.5663233347786729);
        params().flush(plugin, &list.list, &sink.list);
        EXPECT_EQ(value(cutoffId), 0.5663233347786729) << "through flush";
    }
}

// A change to the value a parameter has already costs nothing and changes
// nothing; a change that maps to the same stored value neither.
TEST_F(ClapProcess, AValueItHasAlreadyChangesNothing)
{
    const std::vector<float> input = testSignal(frames);
    addValue(qId, 0.0, 10);
    addValue(qId, -3.0, 20);  // clamped to 0.5, the value it has
    EXPECT_EQ(run(input, frames), expectedOutput(input, {}));
}

// ---------------------------------------------------------------------------
// Blocks and ports

TEST_F(ClapProcess, ABlockOfNoFramesTakesTheChangesAndTouchesNoSample)
{
    float marker = outputMarker;
    addValue(qId, 1.0, 0);
    addValue(cutoffId, 0.0, 7);
    EXPECT_EQ(process(&marker, &marker, 0), CLAP_PROCESS_CONTINUE);
    EXPECT_EQ(marker, outputMarker);
    EXPECT_EQ(value(qId), 1.0);
    EXPECT_EQ(value(cutoffId), 0.0);
    addValue(qId, 0.5);
    EXPECT_EQ(processWith(plugin, &events.list, nullptr, nullptr, 0), CLAP_PROCESS_CONTINUE) << "no buffers";
    EXPECT_EQ(value(qId), 0.5);
}

TEST_F(ClapProcess, InPlaceGivesWhatSeparateBuffersGive)
{
    const std::vector<float> input = testSignal(frames);
    addValue(cutoffId, 0.4, 33);
    std::vector<float> buffer = input;
    ASSERT_EQ(process(buffer.data(), buffer.data(), frames), CLAP_PROCESS_CONTINUE);
    EXPECT_EQ(buffer, expectedOutput(input, {{0, cutoffId, 0.4, 33}}));
}

// Any layout: the first channel of the first port in each direction is
// filtered, every other output channel gets silence, the input is left as it
// was, and no output claims to be constant.
TEST_F(ClapProcess, FiltersTheFirstChannelsAndSilencesEveryOtherOutput)
{
    const std::vector<float> input = testSignal(frames);
    std::vector<float> in[2] = {input, input};
    std::vector<float> out[3];
    for (std::vector<float>& o : out)
        o.assign(frames, outputMarker);
    float* inChannels[2] = {in[0].data(), in[1].data()};
    float* outChannels[3] = {out[0].data(), out[1].data(), out[2].data()};
    clap_audio_buffer_t inPorts[1] = {{inChannels, nullptr, 2, 0, 0}};
    clap_audio_buffer_t outPorts[2] = {{outChannels, nullptr, 2, 0, ~uint64_t{0}},
                                       {outChannels + 2, nullptr, 1, 0, ~uint64_t{0}}};
    const clap_process_t block{0, frames, nullptr, inPorts, outPorts, 1, 2, &events.list, &sink.list};
    ASSERT_EQ(plugin->process(plugin, &block), CLAP_PROCESS_CONTINUE);
    EXPECT_EQ(out[0], expectedOutput(input, {}));
    EXPECT_EQ(out[1], std::vector<float>(frames, 0.0f));
    EXPECT_EQ(out[2], std::vector<float>(frames, 0.0f));
    EXPECT_EQ(in[0], input);
    EXPECT_EQ(in[1], input);
    EXPECT_EQ(outPorts[0].constant_mask, 0u);
    EXPECT_EQ(outPorts[1].constant_mask, 0u);
}

// Without an input or an output channel there is nothing to filter: the block
// is an error, every output channel there is gets silence, and the changes are
// taken all the same.
TEST_F(ClapProcess, ABlockWithoutChannelsToFilterIsAnError)
{
    std::vector<float> in = testSignal(frames), out(frames, outputMarker);
    float* inChannel = in.data();
    float* outChannel = out.data();
    float* none = nullptr;
    struct Layout {
        const char* what;
        clap_audio_buffer_t input;
        uint32_t inputs;
        clap_audio_buffer_t output;
    };
    const Layout layouts[] = {
        {"no input port", {&inChannel, nullptr, 1, 0, 0}, 0, {&outChannel, nullptr, 1, 0, 0}},
        {"an input port of no channels", {&inChannel, nullptr, 0, 0, 0}, 1, {&outChannel, nullptr, 1, 0, 0}},
        {"64-bit input only", {nullptr, nullptr, 1, 0, 0}, 1, {&outChannel, nullptr, 1, 0, 0}},
        {"a null input channel", {&none, nullptr, 1, 0, 0}, 1, {&outChannel, nullptr, 1, 0, 0}},
    };
    double q = 0.0;
    for (const Layout& l : layouts) {
        SCOPED_TRACE(l.what);
        out.assign(frames, outputMarker);
        clap_audio_buffer_t inPort = l.input, outPort = l.output;
        q += 0.125;
        addValue(qId, q);
        const clap_process_t block{0, frames, nullptr, &inPort, &outPort, l.inputs, 1, &events.list, &sink.list};
        EXPECT_EQ(plugin->process(plugin, &block), CLAP_PROCESS_ERROR);
        clapEventsClear(events);
        EXPECT_EQ(out, std::vector<float>(frames, 0.0f));
        EXPECT_EQ(value(qId), q);
    }
    clap_audio_buffer_t inPort{&inChannel, nullptr, 1, 0, 0};
    clap_audio_buffer_t nullOutput{&none, nullptr, 1, 0, 0};
    const clap_process_t block{0, frames, nullptr, &inPort, &nullOutput, 1, 1, &events.list, &sink.list};
    EXPECT_EQ(plugin->process(plugin, &block), CLAP_PROCESS_ERROR) << "a null output channel";
    clap_audio_buffer_t noOutputChannels{nullptr, nullptr, 1, 0, 0};
    const clap_process_t only64{0, frames, nullptr, &inPort, &noOutputChannels, 1, 1, &events.list, &sink.list};
    EXPECT_EQ(plugin->process(plugin, &only64), CLAP_PROCESS_ERROR) << "64-bit output only";
    const clap_process_t noPorts{0, frames, nullptr, nullptr, nullptr, 0, 0, nullptr, nullptr};
    EXPECT_EQ(plugin->process(plugin, &noPorts), CLAP_PROCESS_ERROR) << "no ports, no events";
    EXPECT_EQ(plugin->process(plugin, nullptr), CLAP_PROCESS_ERROR);
    const clap_process_t huge{0, uint32_t{INT32_MAX} + 1, nullptr, &inPort, &inPort, 1, 1, nullptr, nullptr};
    EXPECT_EQ(plugin->process(plugin, &huge), CLAP_PROCESS_ERROR) << "more frames than any block holds";
    EXPECT_EQ(in, testSignal(frames)) << "and touches no sample";
}

// ---------------------------------------------------------------------------
// The flush mode

// The caller's mode comes back whatever it was, and a denormal input is read
// as zero inside the call.
TEST_F(ClapProcess, RunsWithDenormalsFlushedAndGivesTheCallersModeBack)
{
    const uint64_t entry = fpControl();
    std::vector<float> in(frames, 0.0f), out(frames);
    for (uint64_t mode : {entry & ~flushBits, entry | flushBits}) {
        setFpControl(mode);
        ASSERT_EQ(process(in.data(), out.data(), frames), CLAP_PROCESS_CONTINUE);
        EXPECT_EQ(fpControl() & ~flagBits, mode & ~flagBits);
    }
    setFpControl(entry & ~flushBits);
    in.assign(frames, std::numeric_limits<float>::denorm_min());
    process(in.data(), out.data(), frames);
    setFpControl(entry);
    for (float sample : out)
        ASSERT_EQ(sample, 0.0f) << "a denormal input reaches the filter as zero";
}

// Both things the mode does, whatever the caller's flush bits: each case's
// output has the bits of the filter run under the whole mode.
TEST_F(ClapProcess, ReadsDenormalInputsAsZeroAndFlushesDenormalResults)
{
    expectEachCaseAsTheWholeModeGivesIt([this](const std::vector<float>& input) {
        renew();
        startProcessing();
        return run(input, flushCaseBlock);
    });
}

}  // namespace
