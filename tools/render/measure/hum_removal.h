// --hum auto: the chain that takes a file's hum out, found in the file itself
// before it is filtered; and the notches that hum asks for, for a command that
// places them at a rate of its own (a PipeWire graph's).
#pragma once

#include <string>
#include <vector>

#include "plugin/chain.h"

// The hum of the audio at input as notches: its sample rate, and the
// frequencies of the harmonics worth a notch (hum_finder.h), from the
// fundamental up to harmonic number upTo. Throws a Failure naming input when it
// cannot be read or holds no hum.
struct HumNotches {
    double sampleRate = 0.0;
    std::vector<double> hz;
};
HumNotches humNotchesIn(const std::string& input, int upTo);

// settings (one stage of values, findHum set) as the file at input takes them:
// its hum found (hum_finder.h), and a stage for each harmonic worth a notch
// (up to settings.findHum above the fundamental), in order, each a notch over the values of settings' stage (with Q 10 where they
// give no Q and no state is loaded), placed at the file's rate. Throws a
// Failure naming input when it is a stream (which gives its content once),
// cannot be read, or holds no hum.
PluginSettings humRemovalFor(const PluginSettings& settings, const std::string& input);
