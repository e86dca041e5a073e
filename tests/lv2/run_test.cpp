// run on the audio thread: the control values taken at the block's start,
// clamped as the VST3 intake clamps them, the filter settled at the first run
// after an activation, in-place buffers, and the flush-to-zero frame.
#include <cmath>
#include <limits>

#include "dsp/float_bits.h"
#include "lv2_fixture.h"
#include "processor/flush_cases.h"
#include "processor/fp_registers.h"
#include "support/fingerprint.h"

namespace {

using Lv2Run = Lv2InstanceTest;

constexpr float infinity = std::numeric_limits<float>::infinity();
constexpr float nan = std::numeric_limits<float>::quiet_NaN();

// What a control value becomes as the filter's target: in range to the bit,
// out of range the nearer bound, infinities too.
TEST_F(Lv2Run, ControlValuesAreClampedIntoTheirRanges)
{
    struct {
        float cutoff, q;
        uint32_t cutoffBits, qBits;
    } const cases[] = {
        {1000.0f, 0.5f, 0x447a0000, 0x3f000000},       // the defaults
        {1234.5678f, 3.25f, 0x449a522b, 0x40500000},   // inside: as given
        {20.0f, 10.0f, 0x41a00000, 0x41200000},        // the bounds themselves
        {20000.0f, 0.5f, 0x469c4000, 0x3f000000},
        {25000.0f, 0.2f, 0x469c4000, 0x3f000000},      // beyond: the nearer bound
        {5.0f, 11.0f, 0x41a00000, 0x41200000},
        {0.0f, -0.0f, 0x41a00000, 0x3f000000},
        {-1000.0f, -3.0f, 0x41a00000, 0x3f000000},
        {floatFromBits(1), floatFromBits(0x80000001), 0x41a00000, 0x3f000000},  // denormals
        {infinity, infinity, 0x469c4000, 0x41200000},
        {-infinity, -infinity, 0x41a00000, 0x3f000000},
    };
    activate();
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cutoff << ", " << c.q);
        cutoff = c.cutoff;
        q = c.q;
        run(1);
        EXPECT_TRUE(hasBits(c.cutoffBits, coeffs().cutoff));
        EXPECT_TRUE(hasBits(c.qBits, coeffs().q));
    }
}

// A NaN is dropped, as the VST3 intake drops a NaN point: the filter keeps the
// value it had, the default before any other.
TEST_F(Lv2Run, ANaNKeepsTheValueBefore)
{
    cutoff = nan;
    q = -nan;
    activate();
    run(16);
    EXPECT_TRUE(hasBits(0x447a0000, coeffs().cutoff));
    EXPECT_TRUE(hasBits(0x3f000000, coeffs().q));
    for (float sample : output)
        ASSERT_FALSE(std::isnan(sample));
    cutoff = 440.0f;
    q = 4.0f;
    run(16);
    cutoff = nan;
    q = nan;
    run(16);
    EXPECT_TRUE(sameBits(440.0f, coeffs().cutoff));
    EXPECT_TRUE(sameBits(4.0f, coeffs().q));
}

// The first run after activate starts settled on the values it finds, with an
// empty memory: the smoothed values sit on their targets from the first
// sample. A change at a later block edge glides there, as the VST3 plug-in's
// does.
TEST_F(Lv2Run, TheFirstRunAfterActivateStartsSettled)
{
    cutoff = 200.0f;
    q = 4.0f;
    activate();
    run(64);
    EXPECT_TRUE(sameBits(200.0f, coeffs().cutoffSmoothed));
    EXPECT_TRUE(sameBits(4.0f, coeffs().qSmoothed));

    cutoff = 2000.0f;
    run(64);
    EXPECT_TRUE(sameBits(2000.0f, coeffs().cutoff));
    EXPECT_GT(coeffs().cutoffSmoothed, 200.0f);
    EXPECT_LT(coeffs().cutoffSmoothed, 2000.0f) << "a change after the first run glides";
}

// activate forgets everything heard before: after a deactivation in the middle
// of a sweep, the next block is what a new instance makes of the same values.
TEST_F(Lv2Run, ReactivationStartsAfresh)
{
    activate();
    run(256);
    cutoff = 5000.0f;
    q = 8.0f;
    run(100);  // the sweep toward 5000 Hz has begun
    deactivate();
    activate();
    run(256);
    const std::vector<float> reactivated = output;

    make();
    activate();
    run(256);
    EXPECT_EQ(fingerprint(output), fingerprint(reactivated));
}

// A block of no samples takes the control values in and touches no sample;
// the smoothing advances per filtered sample, so it does not move.
TEST_F(Lv2Run, AnEmptyBlockTakesTheValuesAndFiltersNothing)
{
    activate();
    run(32);
    const SvfCoeffs before = coeffs();
    cutoff = 3000.0f;
    output.assign(4, outputMarker);
    descriptor->connect_port(handle, 1, output.data());
    descriptor->run(handle, 0);
    EXPECT_TRUE(sameBits(3000.0f, coeffs().cutoff));
    EXPECT_TRUE(sameBits(before.cutoffSmoothed, coeffs().cutoffSmoothed));
    for (float sample : output)
        EXPECT_TRUE(sameBits(outputMarker, sample));
}

// One buffer on both audio ports gives what two buffers give, through a change
// of values and its glide.
TEST_F(Lv2Run, InPlaceBuffersGiveTheSameBits)
{
    std::vector<float> separate;
    activate();
    for (float value : {1000.0f, 120.0f, 9000.0f}) {
        cutoff = value;
        run(300);
        separate.insert(separate.end(), output.begin(), output.end());
    }
    make();
    activate();
    std::vector<float> inPlace;
    for (float value : {1000.0f, 120.0f, 9000.0f}) {
        cutoff = value;
        input.assign(300, 0.0f);
        for (uint32_t i = 0; i < 300; ++i)
            input[i] = lv2TestNoise(i);
        runInPlace(300);
        inPlace.insert(inPlace.end(), input.begin(), input.end());
    }
    EXPECT_EQ(fingerprint(inPlace), fingerprint(separate));
}

// A control the host disconnects keeps the value it had; connected again, its
// memory is read again.
TEST_F(Lv2Run, ADisconnectedControlKeepsItsValue)
{
    cutoff = 440.0f;
    activate();
    run(8);
    descriptor->connect_port(handle, 2, nullptr);
    cutoff = 880.0f;
    run(8);
    EXPECT_TRUE(sameBits(440.0f, coeffs().cutoff));
    descriptor->connect_port(handle, 2, &cutoff);
    run(8);
    EXPECT_TRUE(sameBits(880.0f, coeffs().cutoff));
}

// Without both audio ports connected, which the host contract rules out, run
// reads and writes no sample; the control values are still taken.
TEST_F(Lv2Run, UnconnectedAudioPortsAreNotTouched)
{
    activate();
    cutoff = 700.0f;
    float buffer[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    descriptor->connect_port(handle, 1, buffer);
    descriptor->run(handle, 8);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(buffer[i], static_cast<float>(i + 1));
    EXPECT_TRUE(sameBits(700.0f, coeffs().cutoff));
    descriptor->connect_port(handle, 1, nullptr);
    descriptor->connect_port(handle, 0, buffer);
    descriptor->run(handle, 8);
}

// The flush mode frames the whole call: a denormal input reads as zero, so the
// block is silent where the bare engine's first sample is a denormal; after
// the call the mode's bits are as the host had them.
class Lv2RunFlushMode : public Lv2InstanceTest {
protected:
    void SetUp() override
    {
        entryMode = fpControl();
        Lv2InstanceTest::SetUp();
    }
    void TearDown() override
    {
        setFpControl(entryMode);
        Lv2InstanceTest::TearDown();
    }
    uint64_t entryMode = 0;
};

TEST_F(Lv2RunFlushMode, DenormalsAreFlushedDuringTheCallOnly)
{
    constexpr float denormal = 1.0e-40f;
    activate();
    run(0);  // settles the filter
    NotchEngine bare = instance().core.engine;
    {
        float in[1] = {denormal}, out[1] = {0.0f};
        setFpControl(entryMode & ~flushBits);
        engineProcess(bare, in, out, 1);
        setFpControl(entryMode);
        ASSERT_NE(out[0], 0.0f) << "the test needs a block whose output depends on the mode";
    }
    for (uint64_t bits : {uint64_t{0}, flushBitsOnEntry[0]}) {
        SCOPED_TRACE(testing::Message() << std::hex << bits);
        input.assign(32, denormal);
        setFpControl((entryMode & ~flushBits) | bits);
        run(32);
        const uint64_t after = fpControl();
        setFpControl(entryMode);
        for (float sample : output)
            ASSERT_TRUE(sameBits(0.0f, sample));
        EXPECT_EQ(after & flushBits, bits);
    }
}

// Both things the mode does, whatever the host's flush bits: each case's
// output, run in blocks, has the bits of the filter run under the whole mode.
TEST_F(Lv2RunFlushMode, ReadsDenormalInputsAsZeroAndFlushesDenormalResults)
{
    expectEachCaseAsTheWholeModeGivesIt([this](const std::vector<float>& samples) {
        make();
        activate();
        std::vector<float> filtered;
        for (std::size_t start = 0; start < samples.size(); start += flushCaseBlock) {
            input.assign(samples.begin() + start, samples.begin() + start + flushCaseBlock);
            run(flushCaseBlock);
            filtered.insert(filtered.end(), output.begin(), output.end());
        }
        return filtered;
    });
}

}  // namespace
