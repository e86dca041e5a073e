// Reading a saved state: stateRead against streams that behave and streams that
// fail each way a host stream can, and the reader check that refuses every blob
// that is not two numbers in 8 bytes, leaving its destination as it was.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "params_vst3/state_stream.h"
#include "same_value.h"
#include "support/memory_stream.h"

// A stream that claims more bytes than any heap holds must meet a failed
// allocation, not a sanitizer's report of one.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }
// A binary carries at most one of the two sanitizers, and each runtime looks up its own hook by
// this exact name, so the C linkage must stay.
extern "C" const char* __tsan_default_options() { return "allocator_may_return_null=1"; }

namespace {

// Written out as literal bytes, so a comparison with them also depends on byte order and field
// order, which one against blobOf would not show.
const unsigned char defaultBlob[8] = {0x00, 0x00, 0x7a, 0x44, 0x00, 0x00, 0x00, 0x3f};
// Begins with the same eight bytes as defaultBlob. A 9- or 12-byte stream over it therefore holds
// a good blob at its front and can be refused for its length alone.
const unsigned char twelveBytes[12] = {0x00, 0x00, 0x7a, 0x44, 0x00, 0x00, 0x00, 0x3f, 1, 2, 3, 4};

// The blob of two floats, as the processor's getState writes it.
struct Blob {
    unsigned char bytes[8];
};

// Copies the raw bit patterns in the machine's own byte order, cutoff at offset 0 and q at offset
// 4, with no conversion on the way.
Blob blobOf(float cutoff, float q)
{
    Blob blob;
    std::memcpy(blob.bytes, &cutoff, 4);
    std::memcpy(blob.bytes + 4, &q, 4);
    return blob;
}

// Gives the tests NaNs with a chosen sign and payload, which quiet_NaN() alone does not offer.
float floatOfBits(std::uint32_t bits)
{
    return std::bit_cast<float>(bits);
}

constexpr float kInfF = std::numeric_limits<float>::infinity();

TEST(ParamsStateBlob, DefaultsAreTheDocumentedBytes)
{
    // The table holds doubles, so they are narrowed to float first. Both defaults, 1000 and 0.5,
    // are exact in float, and the comparison loses nothing.
    Blob blob = blobOf(static_cast<float>(parameterInData[0].defaultValue),
                       static_cast<float>(parameterInData[1].defaultValue));
    EXPECT_EQ(std::memcmp(blob.bytes, defaultBlob, 8), 0);
}

// ---------------------------------------------------------------------------
// stateRead

struct ReadResult {
    // After a successful read of a non-empty stream the buffer belongs to the caller, who releases
    // it with std::free. An empty or failed read leaves null there.
    tresult result;
    char* buffer;
    int64 length;
};

// Starts with a buffer pointer that is not null, so a stateRead that returned without setting it
// would fail the tests that expect null. The caller frees the buffer.
ReadResult readAll(MemoryStream& stream)
{
    ReadResult r{};
    r.buffer = reinterpret_cast<char*>(&r);  // stateRead must overwrite it
    r.result = stateRead(asStream(stream), &r.buffer, &r.length);
    return r;
}

TEST(ParamsVst3StateRead, ReadsTheWholeStreamFromItsStart)
{
    struct Case {
        const char* name;
        const unsigned char* bytes;
        int64 size;
        int64 startPosition;
        // The expected log fixes the order of the calls as well as their number. In read(8@0) the
        // 8 is the count asked for and the 0 is the offset from the first read's buffer.
        const char* calls;
    };
    const Case cases[] = {
        {"the default blob", defaultBlob, 8, 0, "seek(0,end) tell seek(0,set) read(8@0)"},
        {"positioned in the middle", defaultBlob, 8, 5, "seek(0,end) tell seek(0,set) read(8@0)"},
        {"positioned at the end", defaultBlob, 8, 8, "seek(0,end) tell seek(0,set) read(8@0)"},
        {"12 bytes, in one read", twelveBytes, 12, 3, "seek(0,end) tell seek(0,set) read(12@0)"},
        {"4 bytes", defaultBlob, 4, 0, "seek(0,end) tell seek(0,set) read(4@0)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryStream stream = memoryStreamOver(c.bytes, c.size);
        // Set after the stream is built, as if a host had handed it over part-way through. The
        // expected log is the same for positions 0, 5 and 8, because the length is found by
        // seeking to the end and the read follows a seek to 0.
        stream.position = c.startPosition;
        ReadResult r = readAll(stream);
        // These three are ASSERTs because the memcmp below reads through r.buffer for c.size
        // bytes, which needs a good result, the right length and a buffer.
        ASSERT_EQ(r.result, kResultOk);
        ASSERT_EQ(r.length, c.size);
        ASSERT_NE(r.buffer, nullptr);
        EXPECT_EQ(std::memcmp(r.buffer, c.bytes, static_cast<std::size_t>(c.size)), 0);
        EXPECT_STREQ(stream.log, c.calls);
        EXPECT_EQ(stream.position, c.size) << "left at its end";
        std::free(r.buffer);
    }
}

TEST(ParamsVst3StateRead, AnEmptyStreamGivesNoBuffer)
{
    // A negative length is treated like zero: no allocation, no read, and still kResultOk. The
    // length comes back as told, so -5 stays -5, and a caller must test the length or the buffer
    // rather than the result alone.
    for (int64 told : {int64{0}, int64{-5}}) {
        SCOPED_TRACE(told);
        MemoryStream stream = memoryStreamOver(nullptr, 0);
        stream.tellLies = true;
        stream.toldLength = told;
        ReadResult r = readAll(stream);
        EXPECT_EQ(r.result, kResultOk);
        EXPECT_EQ(r.buffer, nullptr);
        EXPECT_EQ(r.length, told);
        EXPECT_STREQ(stream.log, "seek(0,end) tell seek(0,set)");
    }
}

// A read is judged by the count it delivers, not by its own result.
TEST(ParamsVst3StateRead, AReadThatDeliversAllIsGoodWhateverItReturns)
{
    MemoryStream stream = memoryStreamOver(defaultBlob, 8);
    // The stream hands over all 8 bytes and still returns kResultFalse. A check of the read's
    // result in stateRead would turn this into a failure.
    stream.readResult = kResultFalse;
    ReadResult r = readAll(stream);
    ASSERT_EQ(r.result, kResultOk);
    EXPECT_EQ(std::memcmp(r.buffer, defaultBlob, 8), 0);
    std::free(r.buffer);
}

TEST(ParamsVst3StateRead, FailsOnAnyFailedCallOrShortRead)
{
    struct Case {
        const char* name;
        // A plain function pointer is enough, because the lambdas in the table capture nothing and
        // convert to one.
        void (*setUp)(MemoryStream&);
        const char* calls;
    };
    // Each log ends at the call that failed, so nothing is tried after a failure. A short read is
    // not retried either: with 4 of 8 bytes delivered there is still a single read. In the last
    // case the allocation fails before any read, so the log ends at the seek to the start. A count
    // of 9 for 8 bytes asked is a failure too.
    const Case cases[] = {
        {"the seek to the end fails", [](MemoryStream& s) { s.failSeekEnd = true; }, "seek(0,end)"},
        {"tell fails", [](MemoryStream& s) { s.failTell = true; }, "seek(0,end) tell"},
        {"the seek to the start fails", [](MemoryStream& s) { s.failSeekSet = true; },
         "seek(0,end) tell seek(0,set)"},
        {"4 of 8 bytes delivered", [](MemoryStream& s) { s.deliverLimit = 4; },
         "seek(0,end) tell seek(0,set) read(8@0)"},
        {"nothing delivered", [](MemoryStream& s) { s.deliverLimit = 0; },
         "seek(0,end) tell seek(0,set) read(8@0)"},
        {"more reported than asked", [](MemoryStream& s) { s.overReport = 1; },
         "seek(0,end) tell seek(0,set) read(8@0)"},
        {"tell claims more than the stream holds",
         [](MemoryStream& s) { s.tellLies = true; s.toldLength = 16; },
         "seek(0,end) tell seek(0,set) read(16@0)"},
        {"tell claims more than any heap holds",
         [](MemoryStream& s) { s.tellLies = true; s.toldLength = std::numeric_limits<int64>::max(); },
         "seek(0,end) tell seek(0,set)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryStream stream = memoryStreamOver(defaultBlob, 8);
        c.setUp(stream);
        ReadResult r = readAll(stream);
        EXPECT_EQ(r.result, stateReadFailed);
        EXPECT_EQ(r.buffer, nullptr);  // nothing to free; a leak shows in the sanitizer build
        EXPECT_STREQ(stream.log, c.calls);
    }
}

// Beyond what one 32-bit request can ask, the read goes on in chunks, each at the
// buffer's next byte. The stream claims the length without holding the bytes, so
// the test writes nothing into the big buffer.
TEST(ParamsVst3StateRead, ReadsStreamsBeyondTwoGigabytesInChunks)
{
    // Makes 2147483654 bytes: one chunk of 2147483647, the largest int32, then 7 more at that
    // offset. The int64 is needed, since the same sum in int would overflow.
    const int64 length = int64{2147483647} + 7;
    {
        MemoryStream stream = memoryStreamOver(nullptr, 0);
        stream.size = length;
        ReadResult r = readAll(stream);
        ASSERT_EQ(r.result, kResultOk);
        EXPECT_EQ(r.length, length);
        EXPECT_NE(r.buffer, nullptr);
        EXPECT_STREQ(stream.log, "seek(0,end) tell seek(0,set) read(2147483647@0) read(7@2147483647)");
        std::free(r.buffer);
    }
    {
        SCOPED_TRACE("the second chunk runs short");
        MemoryStream stream = memoryStreamOver(nullptr, 0);
        // The stream holds 2147483651 bytes while tell claims 2147483654. The first chunk is
        // complete and the second gets 4 of its 7 bytes, so the failure comes after a good read
        // and the big buffer has to be freed on that path.
        stream.size = length - 3;
        stream.tellLies = true;
        stream.toldLength = length;
        ReadResult r = readAll(stream);
        EXPECT_EQ(r.result, stateReadFailed);
        EXPECT_EQ(r.buffer, nullptr);
        EXPECT_STREQ(stream.log, "seek(0,end) tell seek(0,set) read(2147483647@0) read(7@2147483647)");
    }
}

// ---------------------------------------------------------------------------
// The reader check

TEST(ParamsVst3StateReadBlob, TakesTwoFloatsOfEightBytes)
{
    struct Case {
        const char* name;
        Blob blob;
        float cutoff;
        float q;
    };
    const Case cases[] = {
        {"the defaults", blobOf(1000.0f, 0.5f), 1000.0f, 0.5f},
        // Out of range and infinite values pass; the clamp comes later.
        {"out of range", blobOf(5.0f, 12.0f), 5.0f, 12.0f},
        {"infinities", blobOf(kInfF, -kInfF), kInfF, -kInfF},
        {"negative zeros", blobOf(-0.0f, -0.0f), -0.0f, -0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryStream stream = memoryStreamOver(c.blob.bytes, 8);
        // No case holds -1, so an entry that was not written shows up.
        float values[2] = {-1.0f, -1.0f};
        ASSERT_EQ(stateReadBlob(asStream(stream), values), kResultOk);
        // Compared by bits, because == takes 0.0 and -0.0 as equal and would miss a lost sign in
        // the negative zeros case.
        EXPECT_EQ(std::bit_cast<std::uint32_t>(values[0]), std::bit_cast<std::uint32_t>(c.cutoff));
        EXPECT_EQ(std::bit_cast<std::uint32_t>(values[1]), std::bit_cast<std::uint32_t>(c.q));
    }
}

TEST(ParamsVst3StateReadBlob, TheDefaultBlobGivesTheDefaults)
{
    MemoryStream stream = memoryStreamOver(defaultBlob, 8);
    float values[2];
    ASSERT_EQ(stateReadBlob(asStream(stream), values), kResultOk);
    // Exact equality holds because both defaults are representable in float and lie within their
    // rows' ranges, so neither the widening nor the clamp alters them.
    EXPECT_EQ(stateValueClamped(0, values[0]), 1000.0);
    EXPECT_EQ(stateValueClamped(1, values[1]), 0.5);
}

TEST(ParamsVst3StateReadBlob, RefusesAndLeavesTheValuesAsTheyWere)
{
    // A float is a NaN when its exponent bits are all ones and its fraction is not zero. These
    // patterns vary the sign, the quiet bit and the payload. 0x7F800001 is one step above
    // infinity, 0x7F800000, which the reader accepts, so the check has to tell those two apart.
    const Blob nanFirst = blobOf(floatOfBits(0x7FC00000), 0.5f);
    const Blob nanSecond = blobOf(1000.0f, floatOfBits(0x7FC00000));
    const Blob signallingNaN = blobOf(1000.0f, floatOfBits(0x7F800001));
    const Blob negativeNaN = blobOf(floatOfBits(0xFFC00000), 0.5f);
    const Blob bothNaN = blobOf(floatOfBits(0x7FFFFFFF), floatOfBits(0xFFFFFFFF));

    struct Case {
        const char* name;
        const unsigned char* bytes;
        int64 size;
        void (*setUp)(MemoryStream&);
    };
    auto none = [](MemoryStream&) {};
    const Case cases[] = {
        {"empty", defaultBlob, 0, none},
        {"4 bytes", defaultBlob, 4, none},
        {"7 bytes", defaultBlob, 7, none},
        {"9 bytes", twelveBytes, 9, none},
        {"12 bytes", twelveBytes, 12, none},
        {"a NaN first", nanFirst.bytes, 8, none},
        {"a NaN second", nanSecond.bytes, 8, none},
        {"a signalling NaN", signallingNaN.bytes, 8, none},
        {"a negative NaN", negativeNaN.bytes, 8, none},
        {"two NaNs", bothNaN.bytes, 8, none},
        {"the seek to the end fails", defaultBlob, 8, [](MemoryStream& s) { s.failSeekEnd = true; }},
        {"tell fails", defaultBlob, 8, [](MemoryStream& s) { s.failTell = true; }},
        {"the seek to the start fails", defaultBlob, 8, [](MemoryStream& s) { s.failSeekSet = true; }},
        {"4 of 8 bytes delivered", defaultBlob, 8, [](MemoryStream& s) { s.deliverLimit = 4; }},
        {"tell claims 8 of a 4-byte stream", defaultBlob, 4,
         [](MemoryStream& s) { s.tellLies = true; s.toldLength = 8; }},
        {"tell claims more than any heap holds", defaultBlob, 8,
         [](MemoryStream& s) { s.tellLies = true; s.toldLength = std::numeric_limits<int64>::max(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryStream stream = memoryStreamOver(c.bytes, c.size);
        c.setUp(stream);
        // Neither number occurs in the blobs, so a partial write is visible. In the case of a NaN
        // second the first float is a good 1000, which must not be stored before the second has
        // been checked.
        float values[2] = {123.0f, 4.5f};
        // The answer is the same kResultFalse whether the stream failed, the length was wrong or a
        // value was a NaN.
        EXPECT_EQ(stateReadBlob(asStream(stream), values), kResultFalse);
        EXPECT_EQ(values[0], 123.0f);
        EXPECT_EQ(values[1], 4.5f);
    }

    float values[2] = {123.0f, 4.5f};
    EXPECT_EQ(stateReadBlob(nullptr, values), kResultFalse) << "a null stream";
    EXPECT_EQ(values[0], 123.0f);
    EXPECT_EQ(values[1], 4.5f);
}

// The stream is the host's: the reader neither counts it nor releases it.
TEST(ParamsVst3StateReadBlob, LeavesTheStreamsReferencesAlone)
{
    MemoryStream stream = memoryStreamOver(defaultBlob, 8);
    float values[2];
    ASSERT_EQ(stateReadBlob(asStream(stream), values), kResultOk);
    // strstr gives null when the name is absent from the log, so this holds as long as the reader
    // makes no such call.
    EXPECT_EQ(std::strstr(stream.log, "addRef"), nullptr);
    EXPECT_EQ(std::strstr(stream.log, "release"), nullptr);
}

TEST(ParamsStateValueClamped, ClampsEachValueWithItsRow)
{
    const struct {
        std::size_t row;
        float value;
        // A double, because the clamp's result is one: the float is widened and held to the row's
        // range, 20 to 20000 for row 0 and 0.5 to 10 for row 1. Thus 30000 gives 20000, and -0.0
        // in row 0 gives 20.
        double stored;
    } cases[] = {
        {0, 1000.0f, 1000.0},
        {0, 632.4555320336758f, 632.4555053710938},  // widened from the float
        {0, kInfF, 20000.0},
        {0, -kInfF, 20.0},
        {0, 5.0f, 20.0},
        {0, 30000.0f, 20000.0},
        {0, -0.0f, 20.0},
        {1, 0.5f, 0.5},
        {1, -kInfF, 0.5},
        {1, kInfF, 10.0},
        {1, 0.1f, 0.5},
        {1, 12.0f, 10.0},
        {1, 5.25f, 5.25},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(sameValue(c.stored, stateValueClamped(c.row, c.value))) << "row " << c.row << " value " << c.value;
}

}  // namespace
