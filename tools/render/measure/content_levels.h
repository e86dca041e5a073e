// The level of an audio file's content per frequency, beside the response
// curves: the power averaged over half-overlapping Hann windows and over the
// channels (Welch's method), read a window at a time, so that what is held is
// one window whatever the file's length.
#pragma once

#include <string>
#include <vector>

#include "audio/audio_input.h"

// The level of a file's content at each of rows (frequencies in Hz, rising), in
// dB of a full-scale sine: the Welch average over windows of about a second,
// and on each row the highest bin between it and its neighbours, so that a line
// (hum) shows whatever the row spacing. in is the file at path, open. Throws a
// Failure naming path when its rate is not sampleRate.
std::vector<double> spectrumOn(const std::string& path, AudioInput& in, double sampleRate,
                               const std::vector<double>& rows);
