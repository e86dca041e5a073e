// The floating-point mode of a process call: the flush bits (flush-to-zero and
// denormals-are-zero on x86-64, FZ on AArch64) set for the whole call, both
// intakes and the filter included, and afterwards those bits as they were, every
// other bit as the call left it.
#include <cmath>
#include <cstring>
#include <vector>

#include "dsp/fast_math.h"
#include "flush_cases.h"
#include "fp_registers.h"
#include "plugin_fixture.h"
#include "realtime/flush_mode.h"
#include "support/fingerprint.h"

namespace {

// What the mode does to single-precision arithmetic: a denormal operand reads as
// a zero of its sign, a denormal result becomes one, on both architectures alike
// but at the one edge the architectures place differently.
TEST(RealtimeFlushMode, WhatItFlushes)
{
    struct {
        const char* name;
        uint32_t a, b;
        char operation;
        uint32_t expected;
    } const cases[] = {
        {"a denormal operand reads as zero", 0x00000001, 0x00000000, '+', 0x00000000},
        {"a negative one as -0", 0x80000001, 0x3f800000, '*', 0x80000000},
        {"beside a normal operand as well", 0x00400000, 0x00800000, '+', 0x00800000},
        {"a denormal product becomes zero", 0x00800000, 0x3f000000, '*', 0x00000000},
        {"a negative one -0", 0x80800000, 0x3f000000, '*', 0x80000000},
        {"a denormal difference becomes zero", 0x01000000, 0x00c00000, '-', 0x00000000},
        {"a sign change is a bit operation", 0x80000001, 0x00000000, 'n', 0x00000001},
        {"a product just below 2^-126 that rounds up to it", 0x00800001, 0x3f7ffffe, '*',
         productRoundingUpToSmallestNormal},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        volatile float a = floatFromBits(c.a), b = floatFromBits(c.b), result;
        const FlushModeSaved saved = flushModeEnter();
        switch (c.operation) {
        case '+': result = a + b; break;
        case '-': result = a - b; break;
        case '*': result = a * b; break;
        default: result = -a; break;
        }
        flushModeLeave(saved);
        EXPECT_EQ(bitsOfFloat(result), c.expected) << std::hex << bitsOfFloat(result);
    }
}

// What the host's parameter changes see from inside the two intakes.
struct IntakeWatch {
    uint64_t control[2];
    int calls;
    bool changeInSecond;
};

void watchIntake(ParamChanges&, void* context)
{
    auto& watch = *static_cast<IntakeWatch*>(context);
    if (watch.calls < 2)
        watch.control[watch.calls] = fpControl();
    if (watch.calls == 1 && watch.changeInSecond)
        setFpControl(fpControl() | otherControlBit);
    ++watch.calls;
}

class Vst3ProcessFlushMode : public StartedProcessorTest {
protected:
    void SetUp() override
    {
        entryMode = fpControl();
        StartedProcessorTest::SetUp();
    }
    void TearDown() override
    {
        setFpControl(entryMode);
        ProcessorTest::TearDown();
    }

    // One block of input, watched from inside both intakes; the mode is set
    // just before the call, and after the call the registers are read.
    void processWatched(uint64_t mode, float (*input)(int32))
    {
        monoBlockInit(block, 32);
        for (int32 i = 0; i < 32; ++i)
            block.input[i] = input(i);
        block.changes.onCount = watchIntake;
        block.changes.context = &watch;
        setFpControl(mode);
        clearFpFlags();
        result = process(block);
        after = fpControl();
        flagsAfter = fpFlags();
        setFpControl(entryMode);
    }

    static constexpr float denormal = 1.0e-40f;
    static float denormals(int32) { return denormal; }
    uint64_t entryMode = 0;
    MonoBlock block;
    IntakeWatch watch = {};
    tresult result = kResultFalse;
    uint64_t after = 0;
    uint64_t flagsAfter = 0;
};

// Without the mode the filter's first output sample is a denormal number; with
// it the input reads as zero and so does every output sample.
TEST_F(Vst3ProcessFlushMode, ClearOnEntrySetForTheWholeCallClearAfter)
{
    const uint64_t clear = entryMode & ~flushBits;
    {
        NotchEngine copy = plugin->core.engine;
        float input[1] = {denormal}, output[1] = {0.0f};
        setFpControl(clear);
        engineProcess(copy, input, output, 1);
        setFpControl(entryMode);
        ASSERT_NE(output[0], 0.0f) << "the test needs a block whose output depends on the mode";
    }
    processWatched(clear, denormals);
    EXPECT_EQ(result, kResultOk);
    ASSERT_EQ(watch.calls, 2);
    for (uint64_t seen : watch.control)
        EXPECT_EQ(seen & flushBits, flushBits) << std::hex << seen;
    for (int32 i = 0; i < block.data.numSamples; ++i)
        ASSERT_EQ(block.output[i], 0.0f) << "the filter ran without the flush mode";
    EXPECT_EQ(after & flushBits, 0u) << std::hex << after;
}

TEST_F(Vst3ProcessFlushMode, EachBitComesBackAsItWas)
{
    for (uint64_t bits : flushBitsOnEntry) {
        SCOPED_TRACE(testing::Message() << std::hex << bits);
        watch = {};
        processWatched((entryMode & ~flushBits) | bits, denormals);
        for (uint64_t seen : watch.control)
            EXPECT_EQ(seen & flushBits, flushBits);
        EXPECT_EQ(after & flushBits, bits);
    }
}

// A bit that a host call changes during the block stays changed, and the
// exception flags are sticky: those raised by the filter's arithmetic stay
// raised. The rounding mode is the caller's.
TEST_F(Vst3ProcessFlushMode, EveryOtherBitIsLeftAsTheCallLeavesIt)
{
    watch.changeInSecond = true;
    const uint64_t mode = (entryMode & ~(flushBits | flagBits | otherControlBit)) | roundTowardZero;
    processWatched(mode, [](int32 i) { return 1.0f / static_cast<float>(i + 3); });
    EXPECT_EQ(after & otherControlBit, otherControlBit);
    EXPECT_EQ(flagsAfter & inexactFlag, inexactFlag) << "inexact results of the filter";
    const uint64_t others = ~(flagBits | otherControlBit);
    EXPECT_EQ(after & others, mode & others) << std::hex << after;
}

// What a host's callback does during the call: flips one bit of the register in
// one of the two intakes.
struct BitFlip {
    uint64_t bit;
    int inIntake;
    int intakes;
};

void flipInIntake(ParamChanges&, void* context)
{
    auto& flip = *static_cast<BitFlip*>(context);
    if (flip.intakes++ == flip.inIntake)
        setFpControl(fpControl() ^ flip.bit);
}

// Every bit outside the flush bits, set on entry and cleared by the host during
// the call, or clear on entry and set: the call leaves it as the host left it,
// whatever the flush bits were on entry and in whichever intake the host changed
// it; the flush bits come back as they were. The block has no samples, so that
// nothing computes while the host has unmasked an exception or changed the
// rounding.
TEST_F(Vst3ProcessFlushMode, NoOtherBitComesBackAsItWasOnEntry)
{
    const std::vector<uint64_t> bits = otherControlBits();
    uint64_t found = 0;
    for (uint64_t bit : bits)
        found |= bit;
    ASSERT_EQ(found & otherControlBitsEverywhere, otherControlBitsEverywhere) << std::hex << found;
    const uint64_t base = entryMode & ~(flushBits | flagBits);
    std::vector<uint64_t> entryFlushBits = {0};
    entryFlushBits.insert(entryFlushBits.end(), std::begin(flushBitsOnEntry), std::end(flushBitsOnEntry));
    for (uint64_t flush : entryFlushBits) {
        for (uint64_t bit : bits) {
            for (bool setOnEntry : {false, true}) {
                for (int intake : {0, 1}) {
                    const uint64_t entry = (base & ~bit) | (setOnEntry ? bit : 0) | flush;
                    monoBlockInit(block, 0);
                    BitFlip flip = {bit, intake, 0};
                    block.changes.onCount = flipInIntake;
                    block.changes.context = &flip;
                    setFpControl(entry);
                    result = process(block);
                    after = fpControl();
                    setFpControl(entryMode);
                    EXPECT_EQ(after, entry ^ bit) << std::hex << "bit " << bit << (setOnEntry ? " set" : " clear")
                                                  << " on entry with " << entry << ", changed in intake "
                                                  << intake;
                    EXPECT_EQ(flip.intakes, 2);
                }
            }
        }
    }
}

bool anyDenormal(const std::vector<float>& samples)
{
    for (float sample : samples) {
        if (std::fpclassify(sample) == FP_SUBNORMAL)
            return true;
    }
    return false;
}

// With the mode, denormal numbers become the same zeros on x86-64 and AArch64, so
// the output has the same bits in every build. Each case is one block of input
// after an activation, followed by silence, in which the filter's memory decays through the denormal
// range; the same samples through the engine without the mode give denormal
// outputs, so each fingerprint rests on what the mode flushed.
TEST_F(Vst3ProcessFlushMode, DenormalsGiveTheSameBitsOnEveryArchitecture)
{
    struct {
        const char* name;
        float (*input)(int32);
        uint64_t fingerprint;
    } const cases[] = {
        {"denormal inputs", denormalOfAnySign, 0xb9d103fd6854a325u},
        {"tiny signal, every third sample denormal", tinyWithDenormals, 0x231375991456628cu},
        {"a loud block and its tail", noise, 0x0ebbea0ccd699ba8u},
    };
    constexpr int32 blocks = 4;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        component()->vtbl->setActive(component(), 0);
        component()->vtbl->setActive(component(), 1);  // each case from an empty filter
        NotchEngine unflushed = plugin->core.engine;
        std::vector<float> output, outputUnflushed;
        for (int32 b = 0; b < blocks; ++b) {
            monoBlockInit(block, maxBlock);
            for (int32 i = 0; b == 0 && i < maxBlock; ++i)
                block.input[i] = c.input(i);
            ASSERT_EQ(process(block), kResultOk);
            output.insert(output.end(), block.output, block.output + maxBlock);
            setFpControl(entryMode & ~flushBits);
            engineProcess(unflushed, block.input, block.output, maxBlock);
            setFpControl(entryMode);
            outputUnflushed.insert(outputUnflushed.end(), block.output, block.output + maxBlock);
        }
        ASSERT_TRUE(anyDenormal(outputUnflushed)) << "the case must reach the denormal range";
        EXPECT_FALSE(anyDenormal(output));
        EXPECT_EQ(fingerprint(output), c.fingerprint) << std::hex << fingerprint(output);
    }
}

}  // namespace
