// The line that tells of a file filtered: its input and output, its length,
// how fast it went, the metadata its output could not keep and where its
// notches were placed; of a file only measured (-n), its peak and the samples
// beyond full scale.
#pragma once

#include <string>

#include "batch/file_job.h"

// "in.wav -> out.wav: 48000 samples, 1.00 s of audio, 480 times real time; ...".
std::string closingLine(const FileJob& job, const FileResult& result);
