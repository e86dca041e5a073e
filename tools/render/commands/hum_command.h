// `hum`: the mains hum in each file, found as measure/hum_finder.h says: the
// fundamental, each harmonic's level above the noise around it, which are
// worth a notch, and the command that removes them; as text, or as JSON.
//
// The JSON, an array with one object a file, in the files' order, is what a
// browser page's port of the finder is compared with: keep its names.
//   file            the file as given ("-" for standard input)
//   sample_rate     Hz
//   seconds         how much of it was analysed (the first 60 s at most)
//   hum             whether hum was found
//   mains_hz        50 or 60; null without hum
//   fundamental_hz  to 0.01 Hz; null without hum
//   harmonics       from the fundamental up, each {number, hz, level_db (to
//                   0.1 dB), notch (worth one)}; empty without hum
//   notches_hz      the frequencies worth a notch; empty without hum
//   command         the quillmere-render command that removes them; null
//                   without hum
#pragma once

#include <string>
#include <vector>

struct HumOptions {
    std::vector<std::string> inputs;  // "-": standard input
    bool json = false;
};

// Tells of each file on stdout; a file that cannot be read is told on stderr in
// one line, and the others still are. Returns 0 when every file was read, 1
// when one was not, 2 when none was.
int tellHum(const HumOptions& options);
