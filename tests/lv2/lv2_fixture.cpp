/*
 * Drives one plug-in instance through its descriptor. SetUp finds the descriptor and calls make,
 * which connects the control ports; each run then connects the audio ports again, because resizing
 * the vectors may move their storage.
 */
#include "lv2_fixture.h"

#include "lv2/bundle_data.h"

float lv2TestNoise(uint32_t i)
{
    uint32_t x = i * 0x85ebca6bu + 0x165667b1u;
    x ^= x >> 13;
    x *= 0xc2b2ae35u;
    x ^= x >> 16;
    // A signed 32-bit value times 2 to the power -31 lies between -1 and 1.
    return static_cast<float>(static_cast<int32_t>(x)) * 0x1p-31f;
}

void Lv2InstanceTest::SetUp()
{
    descriptor = lv2_descriptor(0);
    ASSERT_NE(descriptor, nullptr);
    make();
}

void Lv2InstanceTest::TearDown()
{
    if (handle != nullptr)
        descriptor->cleanup(handle);
}

void Lv2InstanceTest::make(double sampleRate)
{
    if (handle != nullptr)
        descriptor->cleanup(handle);
    // A host passes its features, none of which the plug-in needs.
    static const LV2_Feature unknown = {"urn:quillmere:test:unknown-feature", nullptr};
    static const LV2_Feature* const features[] = {&unknown, nullptr};
    handle = descriptor->instantiate(descriptor, sampleRate, "/nowhere/quillmere.lv2/", features);
    ASSERT_NE(handle, nullptr);
    descriptor->connect_port(handle, 2, &cutoff);
    descriptor->connect_port(handle, 3, &q);
}

void Lv2InstanceTest::run(uint32_t count)
{
    if (input.size() < count) {
        const uint32_t start = static_cast<uint32_t>(input.size());
        input.resize(count);
        for (uint32_t i = start; i < count; ++i)
            input[i] = lv2TestNoise(i);
    }
    output.assign(count, outputMarker);
    descriptor->connect_port(handle, 0, input.data());
    descriptor->connect_port(handle, 1, output.data());
    descriptor->run(handle, count);
}

// Both audio ports share input, so the block overwrites its own source; input must already hold
// count samples, as nothing grows it here.
void Lv2InstanceTest::runInPlace(uint32_t count)
{
    descriptor->connect_port(handle, 0, input.data());
    descriptor->connect_port(handle, 1, input.data());
    descriptor->run(handle, count);
}
