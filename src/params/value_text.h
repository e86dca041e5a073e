// Parameter values as text: a fixed-point form with exactly two decimals, written
// and read by the plug-in's own routines (no locale, no unit, no exponent, no
// library formatting), so every host of every format shows and reads the same
// digits. The text is UTF-8 (all of it ASCII); a format that speaks UTF-16 widens
// it unit by unit.
//
// Written: an optional "-", the integer digits ("0" below one), ".", two digits
// that are truncated, never rounded (5.25 reads 5.24: 0.25 / 0.1 is a hair below
// 2.5 in binary), then a zero byte. Bytes behind the zero are left as they were.
// A magnitude that is infinite, or whose integer digits do not fit the text's
// valueTextSize bytes, is written "inf" or "-inf"; a NaN reads ".00".
//
// Read: an optional "-", digits, and optionally "." followed by digits; the first
// unit that does not fit ends the text, and nothing past it is read. Anything
// else (blanks, "+", exponents) ends the text where it stands: "+5" reads 0.
//
// Any thread; they keep no state.
#pragma once

#include <cstddef>

// The room a text has, its zero included: the 128 units of the VST3 String128
// the form was made for, so that every format's text of a value is the same.
inline constexpr std::size_t valueTextSize = 128;

// The text of a plain value, from byte 0 of text; never more than its bytes.
void paramPlainToText(double plain, char (&text)[valueTextSize]);

// The parse: reads the form above from text, which ends at the latest at a zero
// unit, in UTF-8 bytes or UTF-16 units alike: every character it accepts is
// ASCII, so the two read the same text the same way. Text that starts with no
// digit, "-" or ".digit" gives 0.
double paramParseText(const char* text);
double paramParseText(const char16_t* text);
