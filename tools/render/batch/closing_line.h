// The line that tells of a file filtered: its input and output, its length,
// how fast it went, of a file only measured (-n) its peak and the samples
// beyond full scale, the values every stage ran with (its notches as placed)
// and the metadata its output could not keep.
#pragma once

#include <string>

#include "batch/file_job.h"

// "in.wav -> out.wav: 48000 samples, 1.00 s of audio, 480 times real time;
// Cutoff=1000 Hz (default), Q=0.5 (default)".
std::string closingLine(const FileJob& job, const FileResult& result);
