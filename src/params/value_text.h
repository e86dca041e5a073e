// Parameter values as text: a fixed-point form with exactly two decimals, written
// and read by the plug-in's own routines (no locale, no unit, no exponent).
#pragma once

#include "vst3/controller.h"

// The text of a normalised value, from unit 0 of string, zero-terminated.
// kResultFalse for an id that names no parameter, string untouched.
tresult paramValueToString(ParamID id, ParamValue valueNormalized, String128 string);
// The normalised value of a typed text. kResultFalse for an id that names no
// parameter, valueNormalized untouched.
tresult paramStringToValue(ParamID id, const TChar* string, ParamValue* valueNormalized);

// Reads an optional "-", digits, and optionally "." and digits; the first unit that
// does not fit ends the text. Always writes value. Exported by the Linux and macOS
// builds under this plain name.
QM_EXPORT void TCharToD(const TChar* text, double* value);
