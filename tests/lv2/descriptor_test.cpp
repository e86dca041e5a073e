// The descriptor a host finds by index, and the instance's life outside the
// audio thread: creation, failed creation, the ports and the end.
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/state/state.h>
#include <lv2/worker/worker.h>

#include <cstring>

#include "dsp/float_bits.h"
#include "lv2_fixture.h"
#include "support/heap_seam.h"

namespace {

using Lv2Instantiated = Lv2InstanceTest;

// Saved sessions name the plug-in by its URI, so the test writes it out.
constexpr const char* savedUri = "https://corvanel.example/plugins/quillmere";

TEST(Lv2Descriptor, IndexZeroIsThePluginAndEveryOtherIndexNull)
{
    const LV2_Descriptor* descriptor = lv2_descriptor(0);
    ASSERT_NE(descriptor, nullptr);
    EXPECT_STREQ(descriptor->URI, savedUri);
    EXPECT_EQ(lv2_descriptor(0), descriptor) << "one static descriptor";
    for (uint32_t index : {1u, 2u, 0x7fffffffu, 0xffffffffu})
        EXPECT_EQ(lv2_descriptor(index), nullptr) << index;
}

TEST(Lv2Descriptor, OffersNoExtension)
{
    const LV2_Descriptor* descriptor = lv2_descriptor(0);
    ASSERT_NE(descriptor->extension_data, nullptr);
    for (const char* uri : {LV2_STATE__interface, LV2_OPTIONS__interface, LV2_WORKER__interface, ""})
        EXPECT_EQ(descriptor->extension_data(uri), nullptr) << uri;
}

TEST(Lv2Descriptor, InstantiateReturnsNullWhenTheAllocationFails)
{
    if (!heapCounting())
        GTEST_SKIP() << "the heap seam cannot fail allocations in this build";
    const LV2_Descriptor* descriptor = lv2_descriptor(0);
    const long blocks = heapBlocksInUse();
    heapFailNextAllocation();
    EXPECT_EQ(descriptor->instantiate(descriptor, lv2TestRate, "/nowhere/", nullptr), nullptr);
    heapFailNothing();
    EXPECT_EQ(heapBlocksInUse(), blocks);
    // And a made instance takes its one block back at cleanup.
    LV2_Handle handle = descriptor->instantiate(descriptor, lv2TestRate, "/nowhere/", nullptr);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(heapBlocksInUse(), blocks + 1);
    descriptor->cleanup(handle);
    EXPECT_EQ(heapBlocksInUse(), blocks);
}

// Nothing is refused that the plug-in can serve: no feature list at all, odd
// sample rates, a bundle path it never reads.
TEST(Lv2Descriptor, InstantiateRefusesNoHost)
{
    const LV2_Descriptor* descriptor = lv2_descriptor(0);
    for (double rate : {8000.0, 44100.0, 48000.0, 96000.0, 192000.0, 22050.5}) {
        SCOPED_TRACE(rate);
        LV2_Handle handle = descriptor->instantiate(descriptor, rate, nullptr, nullptr);
        ASSERT_NE(handle, nullptr);
        descriptor->cleanup(handle);
    }
}

// A new instance holds the parameters' defaults, as narrowed floats, until a
// run reads the host's values.
TEST_F(Lv2Instantiated, StartsOnTheDefaults)
{
    EXPECT_TRUE(hasBits(0x447a0000, coeffs().cutoff));  // 1000
    EXPECT_TRUE(hasBits(0x3f000000, coeffs().q));       // 0.5
}

// A port index past the four is not a port: connecting it writes nothing.
TEST_F(Lv2Instantiated, ConnectingAPortThatDoesNotExistChangesNothing)
{
    float stray = 5000.0f;
    unsigned char before[sizeof(Lv2Instance)];
    std::memcpy(before, &instance(), sizeof before);
    for (uint32_t port : {4u, 5u, 100u, 0xffffffffu})
        descriptor->connect_port(handle, port, &stray);
    EXPECT_EQ(std::memcmp(before, &instance(), sizeof before), 0);
}

}  // namespace
