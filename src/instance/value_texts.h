// The texts of the values the plug-in stores, for the formats whose hosts ask
// the plug-in for a value's text and back (CLAP; the VST3 controller keeps the
// texts of the host's own normalised values, params_vst3/value_strings.h).
//
// A text shows the value the plug-in will use: a host's normalised value
// through the stored-value rule (coreStoredValueOfNormalised), so that Cutoff's
// default reads 1000.00, the 32-bit float the filter runs with, and not the
// 999.99 of the double it maps from. The form is the plug-in's own
// (params/value_text.h) with the two decimals rounded to the nearest hundredth,
// halves away from zero, where the VST3 texts truncate them: a text read back
// is taken at its number, and only the rounded text of a stored value lies
// nearer to that value than to any other, so that a host may show a value,
// read its text back and show it again without the digits walking. They keep
// no state.
#pragma once

#include <cstddef>

#include "params/value_text.h"

// [any thread, any state]
// The text of the value the parameter at row stores for a host's normalised
// value. False, text untouched, for a NaN, which names no value: the plug-in
// drops it.
bool coreValueText(std::size_t row, double normalised, char (&text)[valueTextSize]);

// [any thread, any state]
// The normalised value of the number a typed text states (params/value_text.h
// has what is read), neither rounded nor clamped: a host sends it back, and the
// stored-value rule takes it in as it takes any value. The same number as the
// VST3 controller reads from the same text.
double coreNormalisedOfText(std::size_t row, const char* text);
