// The reader check over arbitrary streams: any content of any length, a stream
// that may start anywhere, deliver short, over-report, fail a call or lie about
// its length. Whatever the stream does, the check either accepts exactly the 8
// bytes it holds as two numbers or refuses and leaves the values as they were.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "params_vst3/state_stream.h"
#include "support/memory_stream.h"

namespace {

// The first bytes of the input steer the stream, the rest is its content.
struct Steering {
    uint8_t switches;
    uint8_t startPosition;
    uint8_t deliverAtMost;
    uint8_t lengthChange;  // signed: how far tell's answer is off
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Steering steer{};
    if (size >= sizeof steer) {
        std::memcpy(&steer, data, sizeof steer);
        data += sizeof steer;
        size -= sizeof steer;
    }
    // The content in a buffer of its own size, so a read past it is seen.
    auto* content = static_cast<unsigned char*>(std::malloc(size == 0 ? 1 : size));
    if (size != 0)
        std::memcpy(content, data, size);

    MemoryStream stream = memoryStreamOver(content, static_cast<int64>(size));
    stream.position = steer.startPosition;
    stream.failSeekEnd = steer.switches & 1;
    stream.failTell = steer.switches & 2;
    stream.failSeekSet = steer.switches & 4;
    if (steer.switches & 8)
        stream.deliverLimit = steer.deliverAtMost;
    if (steer.switches & 16)
        stream.overReport = 1;
    if (steer.switches & 32) {
        stream.tellLies = true;
        stream.toldLength = static_cast<int64>(size) + static_cast<int8_t>(steer.lengthChange);
    }
    if (steer.switches & 64)
        stream.readResult = kResultFalse;

    float values[2] = {-7.0f, -7.0f};
    tresult result = stateReadBlob(asStream(stream), values);

    // What the check must accept: a stream that fails no call and reports true
    // counts, whose length as told is 8, and whose 8 bytes hold no NaN.
    int64 told = stream.tellLies ? stream.toldLength : stream.size;
    bool acceptable = !stream.failSeekEnd && !stream.failTell && !stream.failSeekSet &&
                      stream.overReport == 0 && told == 8 && size >= 8 &&
                      (stream.deliverLimit < 0 || stream.deliverLimit >= 8);
    if (acceptable) {
        float blob[2];
        std::memcpy(blob, content, 8);
        acceptable = !std::isnan(blob[0]) && !std::isnan(blob[1]);
    }

    // A stream that reports more than it delivers cannot be caught: what it
    // claims to have read may be accepted, but never a NaN.
    bool countsLie = stream.overReport != 0;
    if (result == kResultOk) {
        if (std::isnan(values[0]) || std::isnan(values[1]))
            std::abort();
        if (!countsLie && (!acceptable || std::memcmp(values, content, 8) != 0))
            std::abort();
        for (std::size_t row = 0; row < parameterCount; ++row) {
            double stored = stateValueClamped(row, values[row]);
            if (!(stored >= parameterInData[row].min && stored <= parameterInData[row].max))
                std::abort();
        }
    } else {
        if (result != kResultFalse || (acceptable && !countsLie) || values[0] != -7.0f || values[1] != -7.0f)
            std::abort();
    }
    std::free(content);
    return 0;
}
