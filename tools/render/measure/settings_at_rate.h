// The settings as one sample rate takes them. A value in Hz (this plug-in's
// Cutoff; any plug-in's parameter whose unit is "Hz") means nothing at or above
// half the sample rate, where no frequency lies, so every such value the
// command line gives is refused there, for each file at its own rate; and each
// notch asked for is placed (notch_placement.h).
#pragma once

#include <string>

#include "plugin/chain.h"

// Throws a Failure naming the option of a value in Hz, or of a notch, that lies
// at or above half of sampleRate (the message gives the rate).
void refuseUnreachableFrequencies(const PluginSettings& settings, double sampleRate);

// settings with every notch placed at sampleRate (given ones are kept; a stage
// that asks for the same as an earlier one takes its placement). Throws the
// Failure of refuseUnreachableFrequencies, or one naming the option of a notch
// that cannot be placed.
PluginSettings settingsAt(const PluginSettings& settings, double sampleRate);

// "Cutoff=50.00925 Hz for the notch at 50 Hz": what settingsAt placed, for a
// closing line, each value in the shortest text that gives it back; empty when
// no notch was asked for.
std::string placementsOf(const PluginSettings& placed);

// "Cutoff=50.009247 Hz for the notch at 50 Hz, Q=10": every parameter's value in
// each stage of placed, in the plug-in's order, stages joined by " + ": a value
// given as given, a notch's as placed, an automated one as automated, and any
// other as the instance holds it, marked "(default)" or, after a loaded
// state, "(state)". Throws a Failure naming the plug-in when it makes no
// instance or refuses the state.
std::string settingsUsed(const PluginSettings& placed);
