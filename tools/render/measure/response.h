// Seeing what the plug-in does: its frequency response measured from the impulse
// response of real instances, one curve per set of settings, with the spectra of
// audio files beside it when asked for; written as CSV, and drawn by matplotlib.
#pragma once

#include <string>
#include <vector>

#include "plugin/chain.h"

class AudioInput;

struct ResponseCurve {
    std::string label;
    PluginSettings settings;  // the stages in series, each on its values
};

struct ResponseOptions {
    double sampleRate = 48000.0;
    std::string csv;                   // written whole
    std::string plot;                  // drawn when not empty
    std::string title;
    std::vector<std::string> spectra;  // files whose spectra go beside the curves
    bool quiet = false;                // no closing lines
};

// Measures every curve, writes the CSV (a row per frequency on a logarithmic
// axis from 10 Hz to half the sample rate, and rows closing in on each notch of
// any curve down to its centre, so that a narrow notch shows at its depth:
// frequency_hz, then for each curve "<label> magnitude_db" and "<label>
// phase_deg", and for each file "<file> level_db") and draws the plot. Tells on
// stdout, unless quiet, each curve's notches (where they lie and how deep) and
// what was written. Returns 0 when all is written, 1 when the table is but the
// plot failed (told on stderr); throws a Failure naming what failed when
// nothing is written. firstSpectrum, when not null, is the first of
// options.spectra, opened already (for its rate): it is read from there, since
// a pipe or a fifo gives what it holds once.
int writeResponse(const std::vector<ResponseCurve>& curves, const ResponseOptions& options,
                  AudioInput* firstSpectrum = nullptr);
