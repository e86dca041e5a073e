// The value text and its parse. The arithmetic is double precision, one rounded
// operation at a time in the order written: the digits it truncates are part of
// the text a host shows, so it must not be reordered or "improved".
#include "params/value_text.h"

// The double nearest to 0.1, and its square as a double: one unit in the last
// place above the double nearest to 0.01.
static constexpr double tenth = 0.1;
static constexpr double hundredth = tenth * tenth;
static_assert(hundredth == 0.010000000000000002);

static constexpr int textUnits = static_cast<int>(valueTextSize);
// What follows the integer digits: ".", two digits and the zero.
static constexpr int fractionUnits = 4;

// The digit of a quotient, its integer part. The quotients of a finite value lie
// below ten, and the bound at ten only keeps the digit a digit should rounding
// ever carry one up to it (no value is known to); a hair below zero gives 0, as
// truncation would, and so does a NaN.
static int digitOf(double quotient)
{
    return quotient >= 0 && quotient < 10 ? static_cast<int>(quotient) : 0;
}

static char* putDigit(char* out, int digit)
{
    *out = static_cast<char>('0' + digit);
    return out + 1;
}

// The first power of ten above v >= 1, as the repeated products p = 1, 10, 100, ...
// give it, and the number of products: v's count of integer digits. Counting stops
// past limit, so an infinite v ends too.
static int integerDigitCount(double v, int limit, double& powerAbove)
{
    double p = 1;
    int count = 0;
    while (v >= p && count <= limit) {
        p = p * 10;
        ++count;
    }
    powerAbove = p;
    return count;
}

// Writes count integer digits of v, highest first; returns what is left below one.
// p runs down the powers of ten from the highest not above v, one product with
// tenth per digit, and for every count the text has room for it is still at
// least 1 at the last digit: the count alone ends the loop.
static double putIntegerDigits(char*& out, double v, int count, double powerAbove)
{
    double p = powerAbove * tenth;  // the highest power of ten not above v
    for (int i = 0; i < count; ++i) {
        int d = digitOf(v / p);
        out = putDigit(out, d);
        v = v - d * p;
        p = p * tenth;
    }
    return v;
}

void paramPlainToText(double plain, char (&text)[valueTextSize])
{
    char* out = text;
    double v = plain;
    // Negative zero is not below zero and gets no sign.
    if (v < 0) {
        *out++ = '-';
        v = -v;
    }

    // A NaN is neither below one nor at least one: no integer digit at all.
    if (v < 1) {
        *out++ = '0';
    } else if (v >= 1) {
        int room = textUnits - static_cast<int>(out - text) - fractionUnits;
        double powerAbove;
        int count = integerDigitCount(v, room, powerAbove);
        if (count > room) {
            // Infinite, or more digits than the text holds.
            for (char unit : "inf")
                *out++ = unit;
            return;
        }
        v = putIntegerDigits(out, v, count, powerAbove);
    }

    *out++ = '.';
    int d = digitOf(v / tenth);
    out = putDigit(out, d);
    v = v - d * tenth;
    out = putDigit(out, digitOf(v / hundredth));
    *out = 0;
}

// Tested as one unsigned comparison: units below "0" wrap around to large values
// (a UTF-8 byte from 0x80 up, negative as a char, among them).
template <class Unit>
static bool isDigit(Unit unit)
{
    return static_cast<unsigned>(unit - '0') <= 9;
}

// The one parse behind both text forms, UTF-16 units and UTF-8 bytes.
template <class Unit>
static double parseDecimal(const Unit* text)
{
    bool negative = *text == '-';
    if (negative)
        ++text;

    double v = 0;
    for (; isDigit(*text); ++text)
        v = v * 10 + (*text - '0');
    // A point counts only with a digit behind it; "5." stops at the point.
    if (*text == '.' && isDigit(text[1])) {
        double s = 1;
        for (++text; isDigit(*text); ++text) {
            s = s * tenth;
            v = v + (*text - '0') * s;
        }
    }
    return negative ? -v : v;
}

double paramParseText(const char* text)
{
    return parseDecimal(text);
}

double paramParseText(const char16_t* text)
{
    return parseDecimal(text);
}
