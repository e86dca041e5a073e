// One instance of the LV2 plug-in as a host drives it: made through the
// descriptor, its four ports connected to the fixture's own buffers, and run
// block by block with the control values the test writes between the blocks.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "lv2/instance.h"

inline constexpr double lv2TestRate = 48000.0;

// Samples the compiler cannot compute ahead: a scramble of the index, as noise
// between -1 and 1.
float lv2TestNoise(uint32_t i);

class Lv2InstanceTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A new instance at sampleRate with every port connected; the old one, if
    // any, cleaned up first.
    void make(double sampleRate = lv2TestRate);
    void activate() { descriptor->activate(handle); }
    void deactivate() { descriptor->deactivate(handle); }
    // One block of count samples: input holds them (noise unless the test
    // filled it), output is filled with a marker that the block overwrites.
    void run(uint32_t count);
    void runInPlace(uint32_t count);

    Lv2Instance& instance() { return *static_cast<Lv2Instance*>(handle); }
    const SvfCoeffs& coeffs() { return instance().core.engine.filterCoeffs; }

    static constexpr float outputMarker = 123.0f;
    const LV2_Descriptor* descriptor = nullptr;
    LV2_Handle handle = nullptr;
    float cutoff = 1000.0f;  // the two control ports
    float q = 0.5f;
    std::vector<float> input;
    std::vector<float> output;
};
