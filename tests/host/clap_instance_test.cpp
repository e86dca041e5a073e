// The host library's CLAP instance as a plug-in meets it: each process call and
// each flush carries the events the host set for it, and only those. The
// plug-in here is a double made in the test, which writes down every event it
// is handed; the instance is made through its factory as the host library
// makes any other.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "clap/ext/audio_ports.h"
#include "host/clap_instance.h"

namespace {

// One event as the plug-in saw it.
struct Seen {
    uint32_t time;
    clap_id id;
    double value;

    bool operator==(const Seen&) const = default;
};

void PrintTo(const Seen& seen, std::ostream* out)
{
    *out << "{" << seen.time << ", " << seen.id << ", " << seen.value << "}";
}

// The events of each call the double was handed, in the order of the calls.
std::vector<std::vector<Seen>> calls;

void write(const clap_input_events_t* in)
{
    std::vector<Seen>& call = calls.emplace_back();
    for (uint32_t index = 0; in != nullptr && index < in->size(in); ++index) {
        const auto* event = reinterpret_cast<const clap_event_param_value_t*>(in->get(in, index));
        call.push_back({event->header.time, event->param_id, event->value});
    }
}

// A mono effect with the extensions the host library asks for, which does
// nothing but write down the events of its process calls and flushes.
constexpr clap_plugin_descriptor_t descriptor = {.clap_version = CLAP_VERSION, .id = "test.recording"};

constexpr clap_plugin_params_t params = {
    .count = [](const clap_plugin_t*) -> uint32_t { return 0; },
    .get_info = [](const clap_plugin_t*, uint32_t, clap_param_info_t*) { return false; },
    .get_value = [](const clap_plugin_t*, clap_id, double*) { return false; },
    .value_to_text = [](const clap_plugin_t*, clap_id, double, char*, uint32_t) { return false; },
    .text_to_value = [](const clap_plugin_t*, clap_id, const char*, double*) { return false; },
    .flush = [](const clap_plugin_t*, const clap_input_events_t* in, const clap_output_events_t*) { write(in); },
};

constexpr clap_plugin_state_t state = {
    .save = [](const clap_plugin_t*, const clap_ostream_t*) { return false; },
    .load = [](const clap_plugin_t*, const clap_istream_t*) { return false; },
};

constexpr clap_plugin_audio_ports_t ports = {
    .count = [](const clap_plugin_t*, bool) -> uint32_t { return 1; },
    .get = [](const clap_plugin_t*, uint32_t, bool, clap_audio_port_info_t* info) {
        *info = {};
        info->channel_count = 1;
        return true;
    },
};

constexpr clap_plugin_t plugin = {
    .desc = &descriptor,
    .plugin_data = nullptr,
    .init = [](const clap_plugin_t*) { return true; },
    .destroy = [](const clap_plugin_t*) {},
    .activate = [](const clap_plugin_t*, double, uint32_t, uint32_t) { return true; },
    .deactivate = [](const clap_plugin_t*) {},
    .start_processing = [](const clap_plugin_t*) { return true; },
    .stop_processing = [](const clap_plugin_t*) {},
    .reset = [](const clap_plugin_t*) {},
    .process = [](const clap_plugin_t*, const clap_process_t* process) -> clap_process_status {
        write(process->in_events);
        return CLAP_PROCESS_CONTINUE;
    },
    .get_extension = [](const clap_plugin_t*, const char* id) -> const void* {
        if (std::strcmp(id, CLAP_EXT_PARAMS) == 0)
            return &params;
        if (std::strcmp(id, CLAP_EXT_STATE) == 0)
            return &state;
        return std::strcmp(id, CLAP_EXT_AUDIO_PORTS) == 0 ? &ports : nullptr;
    },
    .on_main_thread = [](const clap_plugin_t*) {},
};

constexpr clap_plugin_factory_t factory = {
    .get_plugin_count = [](const clap_plugin_factory_t*) -> uint32_t { return 1; },
    .get_plugin_descriptor = [](const clap_plugin_factory_t*, uint32_t) { return &descriptor; },
    .create_plugin = [](const clap_plugin_factory_t*, const clap_host_t*, const char*) { return &plugin; },
};

// Each call with the events the host set ahead of it (added in this order),
// and the events the plug-in must see in it: those, in time order, and none
// that an earlier call carried.
TEST(HostClapInstance, EachCallCarriesTheEventsSetForItAndNoOthers)
{
    enum Kind { block, flush };
    const struct {
        const char* name;
        std::vector<Seen> set;
        Kind kind;
        std::vector<Seen> seen;
    } cases[] = {
        {"a block with two changes", {{0, 1, 0.5}, {9, 2, 0.25}}, block, {{0, 1, 0.5}, {9, 2, 0.25}}},
        {"the next block, with one of its own", {{3, 1, 0.75}}, block, {{3, 1, 0.75}}},
        {"a block with none", {}, block, {}},
        {"changes out of time order", {{7, 2, 0.5}, {2, 1, 0.125}}, block, {{2, 1, 0.125}, {7, 2, 0.5}}},
        {"a flush", {{0, 2, 1.0}}, flush, {{0, 2, 1.0}}},
        {"a block after it", {}, block, {}},
        {"a flush with none", {}, flush, {}},
        {"a block after that", {{15, 1, 0.0}}, block, {{15, 1, 0.0}}},
    };
    ClapModule module;
    module.factory = &factory;
    ClapInstance instance;
    std::string error;
    ASSERT_TRUE(clapInstanceCreate(instance, module, descriptor.id, error)) << error;
    ASSERT_TRUE(clapInstanceActivate(instance, 48000.0, 16, error)) << error;
    float samples[16] = {};
    calls.clear();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const Seen& event : c.set)
            clapInstanceSetParameter(instance, event.id, event.value, event.time);
        if (c.kind == block) {
            EXPECT_EQ(clapInstanceProcess(instance, samples, samples, 16), CLAP_PROCESS_CONTINUE);
        } else {
            // A flush comes while the plug-in is not processing.
            instance.plugin->stop_processing(instance.plugin);
            clapInstanceFlush(instance);
            instance.plugin->start_processing(instance.plugin);
        }
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls.back(), c.seen);
    }
    EXPECT_EQ(calls.size(), std::size(cases));
    clapInstanceDestroy(instance);
}

}  // namespace
