// The floating-point mode of a process call: flush-to-zero and
// denormals-are-zero set for the whole call, both intakes and the filter
// included, and afterwards those two bits as they were, every other bit as the
// call left it.
#include <xmmintrin.h>

#include <cstring>

#include "plugin_fixture.h"

namespace {

constexpr unsigned ftz = 0x8000;
constexpr unsigned daz = 0x0040;
constexpr unsigned exceptionFlags = 0x003F;
constexpr unsigned zeroDivideFlag = 0x0004;
constexpr unsigned precisionFlag = 0x0020;
constexpr unsigned roundTowardZero = 0x6000;

// What the host's parameter changes see from inside the two intakes.
struct IntakeWatch {
    unsigned mxcsr[2];
    int calls;
    bool raiseInSecond;
};

void watchIntake(ParamChanges&, void* context)
{
    auto& watch = *static_cast<IntakeWatch*>(context);
    if (watch.calls < 2)
        watch.mxcsr[watch.calls] = _mm_getcsr();
    if (watch.calls == 1 && watch.raiseInSecond)
        _mm_setcsr(_mm_getcsr() | zeroDivideFlag);
    ++watch.calls;
}

class FloatingPointModeTest : public StartedProcessorTest {
protected:
    void SetUp() override
    {
        entryMode = _mm_getcsr();
        StartedProcessorTest::SetUp();
    }
    void TearDown() override
    {
        _mm_setcsr(entryMode);
        ProcessorTest::TearDown();
    }

    // One block of denormal input, watched from inside both intakes; the mode
    // is set just before the call.
    void processDenormals(unsigned mode)
    {
        monoBlockInit(block, 32);
        for (int32 i = 0; i < 32; ++i)
            block.input[i] = denormal;
        block.changes.onCount = watchIntake;
        block.changes.context = &watch;
        _mm_setcsr(mode);
        result = process(block);
        after = _mm_getcsr();
        _mm_setcsr(entryMode);
    }

    static constexpr float denormal = 1.0e-40f;
    unsigned entryMode = 0;
    MonoBlock block;
    IntakeWatch watch = {};
    tresult result = kResultFalse;
    unsigned after = 0;
};

// Without the mode the filter's first output sample is a denormal number; with
// it the input reads as zero and so does every output sample.
TEST_F(FloatingPointModeTest, ClearOnEntrySetForTheWholeCallClearAfter)
{
    const unsigned clear = entryMode & ~(ftz | daz);
    {
        NotchEngine copy = plugin->engine;
        float input[1] = {denormal}, output[1] = {0.0f};
        _mm_setcsr(clear);
        engineProcess(copy, input, output, 1);
        _mm_setcsr(entryMode);
        ASSERT_NE(output[0], 0.0f) << "the test needs a block whose output depends on the mode";
    }
    processDenormals(clear);
    EXPECT_EQ(result, kResultOk);
    ASSERT_EQ(watch.calls, 2);
    for (unsigned seen : watch.mxcsr)
        EXPECT_EQ(seen & (ftz | daz), ftz | daz) << std::hex << seen;
    for (int32 i = 0; i < block.data.numSamples; ++i)
        ASSERT_EQ(block.output[i], 0.0f) << "the filter ran without the flush mode";
    EXPECT_EQ(after & (ftz | daz), 0u) << std::hex << after;
}

TEST_F(FloatingPointModeTest, EachBitComesBackAsItWas)
{
    for (unsigned bits : {ftz | daz, ftz, daz}) {
        SCOPED_TRACE(testing::Message() << std::hex << bits);
        watch = {};
        processDenormals((entryMode & ~(ftz | daz)) | bits);
        for (unsigned seen : watch.mxcsr)
            EXPECT_EQ(seen & (ftz | daz), ftz | daz);
        EXPECT_EQ(after & (ftz | daz), bits);
    }
}

// The exception flags are sticky: those raised during the call stay raised,
// by the filter's arithmetic and by a host call alike. The rounding mode is
// the caller's.
TEST_F(FloatingPointModeTest, EveryOtherBitIsLeftAsTheCallLeavesIt)
{
    watch.raiseInSecond = true;
    const unsigned mode = (entryMode & ~(ftz | daz | exceptionFlags)) | roundTowardZero;
    monoBlockInit(block, 32);
    for (int32 i = 0; i < 32; ++i)
        block.input[i] = 1.0f / static_cast<float>(i + 3);
    block.changes.onCount = watchIntake;
    block.changes.context = &watch;
    _mm_setcsr(mode);
    process(block);
    after = _mm_getcsr();
    _mm_setcsr(entryMode);
    EXPECT_EQ(after & zeroDivideFlag, zeroDivideFlag);
    EXPECT_EQ(after & precisionFlag, precisionFlag) << "inexact results of the filter";
    EXPECT_EQ(after & ~exceptionFlags, mode & ~exceptionFlags) << std::hex << after;
}

}  // namespace
