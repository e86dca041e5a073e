// The value texts in String128, and the parse of a typed UTF-16 text.
#include "params_vst3/value_strings.h"

#include "params/parameters.h"
#include "params/value_text.h"

// Both directions pass through the plain value: normalised to plain to text, and text to plain to
// normalised. Equal sizes let the widening loop run without a bound of its own.
static_assert(sizeof(String128) / sizeof(TChar) == valueTextSize, "a value text fills a String128");

void paramPlainToString(double plain, String128 string)
{
    char text[valueTextSize];
    paramPlainToText(plain, text);
    std::size_t unit = 0;
    // Ends at the zero paramPlainToText always writes, after "inf" as after digits.
    for (; text[unit] != 0; ++unit)
        string[unit] = static_cast<TChar>(text[unit]);
    string[unit] = 0;
}

tresult paramValueToString(ParamID id, ParamValue valueNormalized, String128 string)
{
    const std::size_t row = paramRowOfId(id);
    if (row >= parameterCount)
        return kResultFalse;
    paramPlainToString(paramNormToPlain(parameterInData[row], valueNormalized), string);
    return kResultOk;
}

tresult paramStringToValue(ParamID id, const TChar* string, ParamValue* valueNormalized)
{
    const std::size_t row = paramRowOfId(id);
    if (row >= parameterCount)
        return kResultFalse;
    *valueNormalized = paramPlainToNorm(parameterInData[row], paramParseText(string));
    // Text that is no number is not a failure: "abc" parses as plain 0 and still gives kResultOk.
    return kResultOk;
}

void TCharToD(const TChar* text, double* value)
{
    *value = paramParseText(text);
}
