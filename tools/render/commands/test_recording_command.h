// A test recording to try hum removal on: a tone (440 Hz at -20 dBFS) over a
// little noise (-46 dBFS), with mains hum at -20 dBFS and its harmonics 6 dB
// lower each. The same samples every time.
#pragma once

#include <string>

struct RecordingOptions {
    std::string output;  // .wav or .aiff (32-bit float), .flac (24-bit), .ogg (Vorbis)
    double hum = 50.0;
    int harmonics = 3;   // above the fundamental
    double seconds = 10.0;
    int sampleRate = 48000;
};

// Throws a Failure naming the output when it cannot be written.
void writeTestRecording(const RecordingOptions& options);
