// What the tests of quillmere-render that compare its output with the notch
// engine share: the engine computed here over the same samples, bit for bit,
// and files of noise to run it on, in a test directory of tool_test.h.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tool_test.h"

inline constexpr int rate = 48000;

// Noise within +-0.5, the same for a seed every time.
std::vector<float> noise(size_t count, uint32_t seed);

// The plain value the plug-in applies for a plain value given on the command
// line: through the controller's conversion to normalised, and the processor's
// back. Row 0 is Cutoff, 1 is Q.
float applied(size_t row, double plain);

// The engine over input in blocks at sampleRate, started on cutoff and q;
// before each block, cutoffAt (when given) sets the cutoff for the block
// starting at that frame.
std::vector<float> engineOutput(const std::vector<float>& input, float cutoff, float q, size_t block = 512,
                                const std::function<float(size_t)>& cutoffAt = {}, int sampleRate = rate);

// Where the engine's notch lies, settled on cutoff and q at sampleRate: its
// lowpass and highpass outputs cancel where tan(pi f / rate) equals the
// integrator gain, which the fast tangent gives (996.7755 Hz for 1000 Hz at 48
// kHz).
double engineNotchHz(float cutoff, float q, int sampleRate);

// Compares bit patterns, telling the first sample that differs.
::testing::AssertionResult sameBits(const std::vector<float>& expected, const std::vector<float>& actual);

// The tests that write audio files of noise.
class RenderTool : public ToolTest {
protected:
    // Writes a float mono file of noise and returns its samples.
    std::vector<float> monoNoise(const std::string& name, size_t count, uint32_t seed = 1) const
    {
        std::vector<float> samples = noise(count, seed);
        writeAudio(at(name), SF_FORMAT_WAV | SF_FORMAT_FLOAT, rate, 1, samples);
        return samples;
    }
};
