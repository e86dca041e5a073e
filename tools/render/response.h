// Seeing what the plug-in does: its frequency response measured from the impulse
// response of real instances, one curve per set of settings, with the spectra of
// audio files beside it when asked for; written as CSV, and drawn by matplotlib.
#pragma once

#include <string>
#include <vector>

#include "chain.h"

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
};

// The impulse response of settings at sampleRate: a unit impulse sent once the
// smoothing has settled on the settings, and the output followed until it has
// been below -180 dB for 0.1 s. Throws a Failure when it does not decay within
// 60 s.
std::vector<double> impulseResponse(const PluginSettings& settings, double sampleRate);

// Measures every curve, writes the CSV (a row per frequency on a logarithmic
// axis from 10 Hz to half the sample rate: frequency_hz, then for each curve
// "<label> magnitude_db" and "<label> phase_deg", and for each file
// "<file> level_db") and draws the plot. Throws a Failure naming what failed.
void writeResponse(const std::vector<ResponseCurve>& curves, const ResponseOptions& options);
