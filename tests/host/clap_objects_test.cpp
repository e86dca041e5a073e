// The host library's CLAP objects as a plug-in meets them: the events of a
// block in time order, the streams of a state moving a few bytes per call, the
// host record taking the plug-in's requests in.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "host/clap_objects.h"

namespace {

const clap_event_param_value_t& valueAt(const ClapEvents& events, uint32_t index)
{
    return *reinterpret_cast<const clap_event_param_value_t*>(events.list.get(&events.list, index));
}

// Added out of time order, the events come in time order, and in the order
// added among those of one time; each whole, at an 8-byte boundary.
TEST(HostClapEvents, HoldEventsInTimeOrderAndTheOrderAddedWithinATime)
{
    ClapEvents events;
    clapEventsInit(events);
    const struct {
        clap_id id;
        uint32_t time;
    } added[] = {{1, 30}, {2, 0}, {3, 30}, {4, 10}, {5, 0}, {6, 30}};
    for (const auto& a : added)
        clapEventsAddParamValue(events, a.id, 0.25 * a.id, a.time);
    const clap_id expected[] = {2, 5, 4, 1, 3, 6};
    ASSERT_EQ(events.list.size(&events.list), 6u);
    for (uint32_t i = 0; i < 6; ++i) {
        const clap_event_param_value_t& e = valueAt(events, i);
        EXPECT_EQ(e.param_id, expected[i]) << i;
        EXPECT_EQ(e.value, 0.25 * e.param_id);
        EXPECT_EQ(e.header.size, sizeof e);
        EXPECT_EQ(e.header.space_id, CLAP_CORE_EVENT_SPACE_ID);
        EXPECT_EQ(e.header.type, CLAP_EVENT_PARAM_VALUE);
        EXPECT_EQ(e.cookie, nullptr);
        EXPECT_EQ(e.note_id, -1);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(&e) % 8, 0u);
    }
    EXPECT_EQ(events.list.get(&events.list, 6), nullptr);

    clap_event_param_gesture_t gesture{{sizeof gesture, 5, 0, CLAP_EVENT_PARAM_GESTURE_BEGIN, 0}, 9};
    clapEventsAdd(events, gesture.header);
    const auto* copied = reinterpret_cast<const clap_event_param_gesture_t*>(events.list.get(&events.list, 2));
    EXPECT_EQ(copied->header.type, CLAP_EVENT_PARAM_GESTURE_BEGIN) << "after time 0, before time 10";
    EXPECT_EQ(copied->param_id, 9u);

    clapEventsClear(events);
    EXPECT_EQ(events.list.size(&events.list), 0u);
}

TEST(HostClapStreams, MoveAtMostTheirChunkPerCall)
{
    const std::vector<unsigned char> bytes = {1, 2, 3, 4, 5, 6, 7};
    ClapInStream in;
    clapInStreamInit(in, bytes, 3);
    unsigned char read[16] = {};
    EXPECT_EQ(in.stream.read(&in.stream, read, 16), 3);
    EXPECT_EQ(in.stream.read(&in.stream, read + 3, 2), 2);
    EXPECT_EQ(in.stream.read(&in.stream, read + 5, 16), 2);
    EXPECT_EQ(in.stream.read(&in.stream, read + 7, 16), 0) << "the end";
    EXPECT_EQ(std::memcmp(read, bytes.data(), 7), 0);
    EXPECT_EQ(in.calls, 4);

    ClapOutStream out;
    clapOutStreamInit(out, 2);
    EXPECT_EQ(out.stream.write(&out.stream, bytes.data(), 7), 2);
    EXPECT_EQ(out.stream.write(&out.stream, bytes.data() + 2, 1), 1);
    clapOutStreamInit(out);
    EXPECT_EQ(out.stream.write(&out.stream, bytes.data(), 7), 7) << "no chunk: all of it";
    EXPECT_EQ(out.bytes, bytes);
}

TEST(HostClapHost, OffersNoExtensionAndCountsRequests)
{
    ClapHost host;
    clapHostInit(host);
    const clap_host_t* h = &host.host;
    EXPECT_TRUE(clap_version_is_compatible(h->clap_version));
    EXPECT_NE(h->name, nullptr);
    EXPECT_NE(h->version, nullptr);
    EXPECT_EQ(h->get_extension(h, "clap.log"), nullptr);
    h->request_restart(h);
    h->request_process(h);
    h->request_callback(h);
    h->request_callback(h);
    EXPECT_EQ(host.extensionQueries, 1);
    EXPECT_EQ(host.restartRequests, 1);
    EXPECT_EQ(host.processRequests, 1);
    EXPECT_EQ(host.callbackRequests, 2);
}

}  // namespace
