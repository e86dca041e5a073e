// The two things the flush mode does, as cases every binding's tests run: a
// denormal input reads as a zero of its sign (DAZ on x86-64, FZ on AArch64) and
// a denormal result becomes one (FTZ; FZ). Each case is a block of input, then
// silence, whose output rests on one of them; a binding's output for it must
// have the bits of the filter run by the test itself under the whole mode. The
// test sets the mode with fp_registers.h, not with the mode's own header, so a
// fault in that header cannot reach the reference.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "dsp/fast_math.h"
#include "dsp/notch_engine.h"
#include "fp_registers.h"
#include "params/parameters.h"
#include "support/sample_bits.h"

// Samples the compiler cannot compute ahead and that no maths library shapes:
// a scramble of the index, as a sign and 31 bits.
inline uint32_t scramble(int32_t i)
{
    uint32_t x = static_cast<uint32_t>(i) * 0x9e3779b1u + 0x7f4a7c15u;
    x ^= x >> 15;
    x *= 0x2c1b3c6du;
    return x ^ (x >> 12);
}
inline float denormalOfAnySign(int32_t i) { return floatFromBits(scramble(i) & 0x807fffffu); }
inline float noise(int32_t i) { return static_cast<float>(static_cast<int32_t>(scramble(i))) * 0x1p-32f; }
inline float tinyWithDenormals(int32_t i) { return i % 3 == 0 ? denormalOfAnySign(i) : noise(i) * 0x1p-118f; }
// A tone at the notch, where the default Cutoff (1000 Hz) puts it at 48 kHz,
// so quiet that what the notch leaves of it lies below the smallest normal
// number: the lowpass and highpass outputs, normal numbers, cancel in their sum.
inline float quietToneAtTheNotch(int32_t i)
{
    return static_cast<float>(0x1p-110 * std::sin(2.0 * std::numbers::pi * 996.7755 * i / 48000.0));
}

struct FlushCase {
    const char* name;
    float (*input)(int32_t);  // the first block's samples
    uint64_t restsOn;         // the bit of the mode the output rests on
};

inline constexpr int32_t flushCaseBlock = 512;
inline constexpr int32_t flushCaseBlocks = 4;

// Denormal samples between tiny normal ones meet a filter memory of tiny normal
// numbers, where reading them as they are changes normal results. The quiet
// tone's output samples are denormal sums of normal numbers, which only the
// flush of results makes zeros.
inline constexpr FlushCase flushCases[] = {
    {"denormal input read as zero", tinyWithDenormals, inputFlushBit},
    {"denormal results flushed to zero", quietToneAtTheNotch, resultFlushBit},
};

// The case's samples: one block of its input, then silence.
inline std::vector<float> flushCaseInput(const FlushCase& c)
{
    std::vector<float> samples(flushCaseBlock * flushCaseBlocks, 0.0f);
    for (int32_t i = 0; i < flushCaseBlock; ++i)
        samples[static_cast<std::size_t>(i)] = c.input(i);
    return samples;
}

// The filter at the parameters' defaults, prepared for 48 kHz as an activation
// prepares it, run over input with the flush bits of mode and no others.
inline std::vector<float> filteredUnder(uint64_t mode, const std::vector<float>& input)
{
    NotchEngine engine;
    engineInit(engine);
    for (const ParameterData& row : parameterInData)
        engineSetParameter(engine, row.index, static_cast<float>(row.defaultValue));
    engineSetSampleRate(engine, 48000.0f);
    engineReset(engine);
    std::vector<float> output(input.size());
    const uint64_t entry = fpControl();
    setFpControl((entry & ~flushBits) | mode);
    engineProcess(engine, input.data(), output.data(), static_cast<int32_t>(input.size()));
    setFpControl(entry);
    return output;
}

// The modes a host may call with: the flush bits clear, or some of them set.
inline std::vector<uint64_t> entryFlushModes()
{
    std::vector<uint64_t> modes = {0};
    modes.insert(modes.end(), std::begin(flushBitsOnEntry), std::end(flushBitsOnEntry));
    return modes;
}

// Each case through a binding: filter(input) gives the binding's output for the
// case's input, from an instance just activated at 48 kHz with the defaults.
// It is called with each set of flush bits a host may enter with, and must give
// the bits of the filter run under the whole mode; each case is first shown to
// rest on its bit.
template <class Filter>
void expectEachCaseAsTheWholeModeGivesIt(Filter filter)
{
    const uint64_t entry = fpControl();
    for (const FlushCase& c : flushCases) {
        SCOPED_TRACE(c.name);
        const std::vector<float> input = flushCaseInput(c);
        const std::vector<uint32_t> expected = bitsOf(filteredUnder(flushBits, input));
        ASSERT_NE(bitsOf(filteredUnder(flushBits & ~c.restsOn, input)), expected) << "the case rests on its bit";
        for (uint64_t mode : entryFlushModes()) {
            SCOPED_TRACE(testing::Message() << "flush bits on entry: " << std::hex << mode);
            setFpControl((entry & ~flushBits) | mode);
            const std::vector<float> output = filter(input);
            setFpControl(entry);
            EXPECT_EQ(bitsOf(output), expected);
        }
    }
}
