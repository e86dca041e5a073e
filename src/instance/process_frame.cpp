// Silence for the outputs the filter does not write (process_frame.h).
#include "instance/process_frame.h"

#include <string.h>

void OutputSilence::next(float* channel)
{
    const bool written = position < filtered;
    ++position;
    if (!written && channel != nullptr && frames != 0)
        memset(channel, 0, frames * sizeof(float));
}
