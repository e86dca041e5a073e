// The notches of a measured response: where its magnitude has a local minimum
// 20 dB or more below unity, each found to a small fraction of a hertz by the
// response at any frequency, with its depth there. A notch narrower than the
// spacing of a table's rows would otherwise show only part of its depth.
#pragma once

#include <vector>

struct Notch {
    double hz;  // where the magnitude is least
    double db;  // the magnitude there
};

// The notches of an impulse response at sampleRate, from the lowest frequency
// up (the 32 deepest, should there be more); none when it has none.
std::vector<Notch> notchesOf(const std::vector<double>& impulse, double sampleRate);

// The notch of notches nearest to hz; notches must not be empty.
const Notch& notchNearest(const std::vector<Notch>& notches, double hz);
