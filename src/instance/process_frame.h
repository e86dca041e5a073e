// What every binding's audio call is framed by and ends with: denormal numbers
// flushed to zero while the call runs (realtime/flush_mode.h), as an object
// whose lifetime is the frame, so that entering and leaving cannot come apart;
// and silence for the output channels the filter does not write, so that the
// host never plays back what its buffers held before.
#pragma once

#include <string.h>

#include <cstddef>

#include "realtime/flush_mode.h"

// [audio thread, processing]
// The flush mode on from construction to destruction; what it replaced is put
// back at the end of the scope, whichever way the scope ends. One per call, on
// the audio thread's stack.
class FlushFrame {
public:
    FlushFrame() : saved(flushModeEnter()) {}
    ~FlushFrame() { flushModeLeave(saved); }
    FlushFrame(const FlushFrame&) = delete;
    FlushFrame& operator=(const FlushFrame&) = delete;

private:
    FlushModeSaved saved;
};

// The host's output channels, handed over in the binding's order of them (bus
// after bus, or port after port, channel after channel): the first `filtered`
// are the ones the filter wrote, and every later one gets frames of silence. A
// null channel takes its place in the order and is passed over.
struct OutputSilence {
    std::size_t filtered;  // counts down as the written channels go by
    std::size_t frames;

    // [audio thread, processing]
    // The next channel in the order: passed over, or silenced.
    void next(float* channel)
    {
        if (filtered > 0)
            --filtered;
        else if (channel != nullptr && frames != 0)
            memset(channel, 0, frames * sizeof(float));
    }
};
