// The texts of stored values, and the values of texts (value_texts.h).
#include "instance/value_texts.h"

#include <cstdint>

#include "instance/core.h"

// The bound within which the texts are exact and read back: below 2^16 a float
// and a hundredth's multiple lie less than half a hundredth apart, and a
// hundred times a float is a double with no rounding.
static constexpr double textBound = 65536.0;

static constexpr bool rowsWithinTextBound()
{
    for (const ParameterData& row : parameterInData) {
        if (!(row.min > -textBound && row.max < textBound))
            return false;
    }
    return true;
}
static_assert(rowsWithinTextBound(), "a stored value's text reads back only below 65536 in magnitude");

// The whole number nearest to a hundred times value, halves away from zero;
// its magnitude, and whether it is below zero.
struct Hundredths {
    uint32_t magnitude;
    bool negative;
};

static Hundredths hundredthsOf(float value)
{
    const double hundredfold = static_cast<double>(value) * 100.0;  // exact
    const bool negative = hundredfold < 0;
    const double magnitude = negative ? -hundredfold : hundredfold;
    return {static_cast<uint32_t>(magnitude + 0.5), negative};
}

// An optional "-", the integer digits ("0" below one), ".", two digits and the
// zero: the form of every text, from a count of hundredths. Zero has no sign.
static void putHundredths(Hundredths value, char (&text)[valueTextSize])
{
    char* out = text;
    if (value.negative && value.magnitude != 0)
        *out++ = '-';
    char digits[10];
    int count = 0;
    uint32_t whole = value.magnitude / 100;
    do {
        digits[count++] = static_cast<char>('0' + whole % 10);
        whole /= 10;
    } while (whole != 0);
    while (count > 0)
        *out++ = digits[--count];
    *out++ = '.';
    *out++ = static_cast<char>('0' + value.magnitude / 10 % 10);
    *out++ = static_cast<char>('0' + value.magnitude % 10);
    *out = 0;
}

bool coreValueText(std::size_t row, double normalised, char (&text)[valueTextSize])
{
    float stored;
    if (!coreStoredValueOfNormalised(row, normalised, stored))
        return false;
    putHundredths(hundredthsOf(stored), text);
    return true;
}

double coreNormalisedOfText(std::size_t row, const char* text)
{
    return paramPlainToNorm(parameterInData[row], paramParseText(text));
}
