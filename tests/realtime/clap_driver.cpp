// The CLAP module in the real-time test: the built quillmere.clap opened as a
// host opens it (tools/host), one instance driven through the common
// scenarios and through CLAP's own: events of every kind, the audio thread's
// other slots (start and stop, reset, and flush while active), and the port
// layouts a host may pass. The probe's window encloses the audio thread's
// slots alone: the events are gathered before it, the results read after.
#include "realtime/clap_driver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "host/clap_instance.h"
#include "host/clap_module.h"
#include "realtime/probe.h"
#include "support/loaded_module.h"

namespace {

constexpr const char* pluginId = "example.corvanel.quillmere";

class ClapPlugin final : public RealtimePlugin {
public:
    ClapPlugin() = default;
    ClapPlugin(const ClapPlugin&) = delete;
    ClapPlugin& operator=(const ClapPlugin&) = delete;

    ~ClapPlugin() override
    {
        clapInstanceDestroy(instance);
        clapModuleClose(module);
    }

    bool open(std::string& error)
    {
        if (!clapModuleOpen(module, builtClapPath(), error) || !clapInstanceCreate(instance, module, pluginId, error))
            return false;
        // The parameters in the plug-in's own order; each CLAP value is the
        // normalised value.
        for (uint32_t index = 0; index < 2; ++index) {
            clap_param_info_t info{};
            if (!instance.params->get_info(instance.plugin, index, &info)) {
                error = "the plug-in lists fewer than two parameters";
                return false;
            }
            ids[index] = info.id;
        }
        // Room for every block's events, so that gathering them allocates
        // nothing while the audio thread runs.
        instance.events.storage.reserve(4096);
        instance.events.starts.reserve(512);
        return true;
    }

    void activate(double sampleRate, int maxBlock) override
    {
        std::string error;
        EXPECT_TRUE(clapInstanceActivate(instance, sampleRate, static_cast<uint32_t>(maxBlock), error)) << error;
    }

    void deactivate() override
    {
        if (instance.processing)
            inWindow([this] { instance.plugin->stop_processing(instance.plugin); });
        instance.plugin->deactivate(instance.plugin);
        instance.processing = instance.active = false;
    }

    void process(const AudioBlock& block) override
    {
        float* in = const_cast<float*>(block.input);  // the record has one pointer type for both
        float* out = block.output;
        clap_audio_buffer_t inPort{&in, nullptr, 1, 0, 0};
        clap_audio_buffer_t outPort{&out, nullptr, 1, 0, 0};
        takePoints(block.points);
        processInWindow(blockOf(static_cast<uint32_t>(block.samples), &inPort, 1, &outPort, 1), CLAP_PROCESS_CONTINUE);
    }

    std::vector<unsigned char> saveState() override
    {
        std::vector<unsigned char> state;
        std::string error;
        EXPECT_TRUE(clapInstanceGetState(instance, state, error)) << error;
        return state;
    }

    void restoreState(const std::vector<unsigned char>& state) override
    {
        std::string error;
        EXPECT_TRUE(clapInstanceSetState(instance, state, error)) << error;
    }

    // create_plugin allocates the instance's record.
    void callThatAllocates() override
    {
        const clap_plugin_t* made;
        {
            ProbeWindow window;
            made = module.factory->create_plugin(module.factory, &instance.host.host, pluginId);
        }
        if (made != nullptr)
            made->destroy(made);
    }

    // The block's points as its parameter value events, in time order.
    void takePoints(std::span<const ParamPoint> points)
    {
        clapEventsClear(instance.events);
        for (const ParamPoint& point : points)
            clapEventsAddParamValue(instance.events, ids[point.parameter], point.normalized,
                                    static_cast<uint32_t>(point.offset));
    }

    clap_process_t blockOf(uint32_t frames, const clap_audio_buffer_t* inputs, uint32_t inputCount,
                           clap_audio_buffer_t* outputs, uint32_t outputCount)
    {
        return {-1, frames, nullptr, inputs, outputs, inputCount, outputCount, &instance.events.list,
                &instance.sink.list};
    }

    // The audio call, and only it, inside the window.
    void processInWindow(const clap_process_t& block, clap_process_status expected)
    {
        clap_process_status status;
        {
            ProbeWindow window;
            status = instance.plugin->process(instance.plugin, &block);
        }
        EXPECT_EQ(status, expected);
    }

    template <class Call>
    void inWindow(Call call)
    {
        ProbeWindow window;
        call();
    }

    ClapModule module;
    ClapInstance instance;
    clap_id ids[2]{};
};

std::unique_ptr<RealtimePlugin> openClap()
{
    return openDriver<ClapPlugin>(builtClapPath());
}

// Events of every kind in one list: value events of other spaces and of
// unknown parameters, with NaN and infinite values, events cut short,
// modulations, gestures, notes, transport and MIDI, at every time of the block
// and past it.
void eventsOfEveryKind(RealtimePlugin& base)
{
    auto& plugin = static_cast<ClapPlugin&>(base);
    plugin.activate(48000.0, 256);
    std::vector<float> input(256, 0.25f), output(256);
    float* in = input.data();
    float* out = output.data();
    clap_audio_buffer_t inPort{&in, nullptr, 1, 0, 0};
    clap_audio_buffer_t outPort{&out, nullptr, 1, 0, 0};
    const uint16_t types[] = {CLAP_EVENT_PARAM_VALUE, CLAP_EVENT_PARAM_MOD, CLAP_EVENT_PARAM_GESTURE_BEGIN,
                              CLAP_EVENT_PARAM_GESTURE_END, CLAP_EVENT_NOTE_ON, CLAP_EVENT_TRANSPORT,
                              CLAP_EVENT_MIDI, 77};
    const double values[] = {0.3, NAN, INFINITY, -INFINITY, 2.0, -1.0};
    for (int round = 0; round < 16; ++round) {
        clapEventsClear(plugin.instance.events);
        for (uint32_t time = 0; time < 300; time += 37) {
            clap_event_param_value_t event{};
            event.header = {sizeof event, time, static_cast<uint16_t>(round % 3 == 2 ? 1 : 0),
                            types[(time + round) % std::size(types)], 0};
            if (round % 5 == 4)
                event.header.size = sizeof event.header;
            event.param_id = (time / 37) % 3 == 2 ? 999 : plugin.ids[(time / 37) % 2];
            event.note_id = -1;
            event.port_index = event.channel = event.key = -1;
            event.value = values[(time + round) % std::size(values)];
            clapEventsAdd(plugin.instance.events, event.header);
        }
        plugin.processInWindow(plugin.blockOf(256, &inPort, 1, &outPort, 1), CLAP_PROCESS_CONTINUE);
    }
    plugin.deactivate();
}

// The audio thread's other slots: processing stopped and started again, reset
// while processing and while not, a flush while active, and blocks of no
// frames that only take changes.
void theAudioThreadsOtherSlots(RealtimePlugin& base)
{
    auto& plugin = static_cast<ClapPlugin&>(base);
    const clap_plugin_t* p = plugin.instance.plugin;
    const clap_plugin_params_t* params = plugin.instance.params;
    std::vector<float> input(64, 0.25f), output(64);
    plugin.activate(44100.0, 64);
    for (int round = 0; round < 4; ++round) {
        const std::vector<ParamPoint> changes = {{0, 0, 0.1 * round}, {1, 0, 0.9 - 0.1 * round}};
        plugin.process({input.data(), output.data(), 0, changes});
        plugin.inWindow([p] { p->reset(p); });
        plugin.process({input.data(), output.data(), 64, {}});
        plugin.inWindow([p] { p->stop_processing(p); });
        plugin.instance.processing = false;
        // Active and not processing: the changes come through flush, on the
        // audio thread.
        plugin.takePoints(std::vector<ParamPoint>{{0, 0, 0.95}, {1, 0, 0.05 * round}});
        plugin.inWindow([&] {
            params->flush(p, &plugin.instance.events.list, &plugin.instance.sink.list);
            p->reset(p);
        });
        bool started = false;
        plugin.inWindow([&] { started = p->start_processing(p); });
        EXPECT_TRUE(started);
        plugin.instance.processing = started;
    }
    plugin.deactivate();
}

// Active and not processing, a host may hand changes over through flush on
// the audio thread, and reset the filter there, while its main thread saves
// and loads the state: with the main thread stopped at a thousand random
// places, some of them inside a state call's locked section, each flush and
// reset must go on without the lock rather than wait for it.
void flushAndResetWhileTheMainThreadHoldsTheLock(RealtimePlugin& base)
{
    auto& plugin = static_cast<ClapPlugin&>(base);
    const clap_plugin_t* p = plugin.instance.plugin;
    const clap_plugin_params_t* params = plugin.instance.params;
    plugin.activate(48000.0, 64);
    plugin.inWindow([p] { p->stop_processing(p); });
    plugin.instance.processing = false;
    const auto flushed = [&](double cutoff, double q) {
        plugin.takePoints(std::vector<ParamPoint>{{0, 0, cutoff}, {1, 0, q}});
        plugin.inWindow([&] { params->flush(p, &plugin.instance.events.list, &plugin.instance.sink.list); });
        return plugin.saveState();
    };
    std::vector<unsigned char> low = flushed(0.1, 0.9), high = flushed(0.9, 0.1);
    {
        StateThread state(plugin, std::move(low), std::move(high));
        while (state.rounds() == 0)
            std::this_thread::yield();
        for (int stop = 0; stop < 1000; ++stop) {
            plugin.takePoints(std::vector<ParamPoint>{{0, 0, 0.05 * (stop % 20)}, {1, 0, 0.95 - 0.05 * (stop % 20)}});
            const bool wentOn = state.stopWhile([&] {
                plugin.inWindow([&] {
                    params->flush(p, &plugin.instance.events.list, &plugin.instance.sink.list);
                    p->reset(p);
                });
            });
            if (!wentOn)
                break;
        }
    }
    plugin.deactivate();
}

// Port layouts a host may pass besides one mono port each way: a second output
// channel and a second output port (silenced), ports without channels or
// without 32-bit channels, null channel pointers, no ports at all, no event
// list, no frames, and no process record. A block the plug-in cannot filter is
// an error, and silence where there is room for it.
void unusualPortLayouts(RealtimePlugin& base)
{
    auto& plugin = static_cast<ClapPlugin&>(base);
    std::vector<float> input(128, 0.25f);
    std::vector<float> left(128), right(128), extra(128);
    float* in = input.data();
    float* stereo[] = {left.data(), right.data()};
    float* nulls[] = {nullptr, right.data()};
    float* one = extra.data();
    clap_audio_buffer_t monoIn{&in, nullptr, 1, 0, 0};
    clap_audio_buffer_t nullIn{nulls, nullptr, 1, 0, 0};
    clap_audio_buffer_t no32{nullptr, nullptr, 1, 0, 0};
    clap_audio_buffer_t noChannels{&in, nullptr, 0, 0, 0};
    clap_audio_buffer_t stereoOut{stereo, nullptr, 2, 0, 0};
    clap_audio_buffer_t twoPorts[] = {{stereo, nullptr, 1, 0, 0}, {&one, nullptr, 1, 0, 0}};
    clap_audio_buffer_t nullOut{nulls, nullptr, 2, 0, 0};
    struct Layout {
        clap_audio_buffer_t* inputs;
        uint32_t inputCount;
        clap_audio_buffer_t* outputs;
        uint32_t outputCount;
        uint32_t frames;
        clap_process_status expected;
    };
    constexpr clap_process_status ok = CLAP_PROCESS_CONTINUE, error = CLAP_PROCESS_ERROR;
    const Layout layouts[] = {
        {&monoIn, 1, &stereoOut, 1, 128, ok},     {&monoIn, 1, twoPorts, 2, 128, ok},
        {&nullIn, 1, &stereoOut, 1, 128, error},  {&monoIn, 1, &nullOut, 1, 128, error},
        {&no32, 1, &stereoOut, 1, 64, error},     {&noChannels, 1, &stereoOut, 1, 64, error},
        {nullptr, 0, &stereoOut, 1, 128, error},  {&monoIn, 1, nullptr, 0, 128, error},
        {nullptr, 0, nullptr, 0, 128, error},     {&monoIn, 1, &stereoOut, 1, 0, ok},
    };
    const std::vector<ParamPoint> points = {{0, 0, 0.3}, {1, 0, 0.6}, {0, 127, 0.9}};
    plugin.activate(48000.0, 128);
    for (const Layout& layout : layouts) {
        clap_process_t block = plugin.blockOf(layout.frames, layout.inputs, layout.inputCount, layout.outputs,
                                              layout.outputCount);
        plugin.takePoints(points);
        plugin.processInWindow(block, layout.expected);
        block.in_events = nullptr;
        block.out_events = nullptr;
        plugin.processInWindow(block, layout.expected);
    }
    clap_process_status status;
    {
        ProbeWindow window;
        status = plugin.instance.plugin->process(plugin.instance.plugin, nullptr);
    }
    EXPECT_EQ(status, CLAP_PROCESS_ERROR);
    plugin.deactivate();
}

constexpr Scenario clapOnly[] = {
    {"EventsOfEveryKind", eventsOfEveryKind},
    {"TheAudioThreadsOtherSlots", theAudioThreadsOtherSlots},
    {"UnusualPortLayouts", unusualPortLayouts},
    {"FlushAndResetWhileTheMainThreadHoldsTheLock", flushAndResetWhileTheMainThreadHoldsTheLock},
};

}  // namespace

RealtimeFormat clapFormat()
{
    return {"CLAP", builtClapPath, openClap, clapOnly};
}
