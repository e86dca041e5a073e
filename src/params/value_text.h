// Parameter values as text: a fixed-point form with exactly two decimals, written
// and read by the plug-in's own routines (no locale, no unit, no exponent, no
// library formatting), so every host shows and reads the same text.
//
// Written: an optional "-", the integer digits ("0" below one), ".", two digits
// that are truncated, never rounded (5.25 reads 5.24: 0.25 / 0.1 is a hair below
// 2.5 in binary), then a zero unit. Units behind the zero unit are left as they
// were. A magnitude that is infinite, or whose integer digits do not fit the 128
// units, is written "inf" or "-inf"; a NaN reads ".00".
//
// Read: an optional "-", digits, and optionally "." followed by digits; the first
// unit that does not fit ends the text, and nothing past it is read. Anything
// else (blanks, "+", exponents) ends the text where it stands: "+5" reads 0.
//
// Main thread, as the controller's slots that use them; they keep no state.
#pragma once

#include "quillmere/export.h"
#include "vst3/controller.h"

// The text of a normalised value, from unit 0 of string. kResultFalse for an id
// that names no parameter, string untouched.
tresult paramValueToString(ParamID id, ParamValue valueNormalized, String128 string);
// The normalised value of a typed text (zero-terminated), neither rounded nor
// clamped. kResultFalse for an id that names no parameter, valueNormalized untouched.
tresult paramStringToValue(ParamID id, const TChar* string, ParamValue* valueNormalized);
// The same parse and mapping over UTF-8 text, zero-terminated, for the formats
// whose hosts speak it; the same text gives the same value.
tresult paramStringToValue(ParamID id, const char* text, ParamValue* valueNormalized);

// The text of a plain value, from unit 0 of string; never more than its 128 units.
void paramPlainToString(double plain, String128 string);

// The parse: reads the form above from text, which ends at the latest at a zero
// unit. Always writes value; text that starts with no digit, "-" or ".digit"
// gives 0. Exported by the Linux and macOS builds under this plain name.
QM_EXPORT void TCharToD(const TChar* text, double* value);
