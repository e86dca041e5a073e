// The value texts (params/value_text.h) as the VST3 controller hands them over:
// String128, the UTF-8 text widened unit by unit, and the parse of the UTF-16
// text a user typed. Main thread, as the controller's slots that use them; they
// keep no state.
#pragma once

#include "quillmere/export.h"
#include "vst3/controller.h"

// The text of a normalised value, from unit 0 of string. kResultFalse for an id
// that names no parameter, string untouched.
tresult paramValueToString(ParamID id, ParamValue valueNormalized, String128 string);
// The normalised value of a typed text (zero-terminated), neither rounded nor
// clamped. kResultFalse for an id that names no parameter, valueNormalized untouched.
tresult paramStringToValue(ParamID id, const TChar* string, ParamValue* valueNormalized);

// The text of a plain value, from unit 0 of string; never more than its 128
// units, and the units behind its zero unit left as they were.
void paramPlainToString(double plain, String128 string);

// [any thread, any state]
// The parse of a UTF-16 text (paramParseText): always writes value. Exported by
// the Linux and macOS builds under this plain name.
QM_EXPORT void TCharToD(const TChar* text, double* value);
