// The value text a host shows and the parse of what a user types: exactly two
// truncated decimals, the plug-in's own digits, no locale. Cutoff's texts are
// those of a correctly rounded exp, which both the Linux and the Windows maths
// library give for these values.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "params/parameters.h"
#include "params_vst3/value_strings.h"
#include "same_value.h"

namespace {

// A String128 with guard units behind it, all filled with a mark, so a test sees
// both what was written and that nothing was written past the 128 units.
struct GuardedText {
    static constexpr TChar mark = u'#';
    TChar units[128 + 16];

    GuardedText()
    {
        for (TChar& unit : units)
            unit = mark;
    }
    TChar* string() { return units; }
    // The text up to its zero unit, or all 128 units when there is none.
    std::u16string text() const
    {
        std::size_t end = 0;
        while (end < 128 && units[end] != 0)
            ++end;
        return std::u16string(units, end);
    }
    bool guardsIntact() const
    {
        for (std::size_t i = 128; i < sizeof units / sizeof units[0]; ++i) {
            if (units[i] != mark)
                return false;
        }
        return true;
    }
};

std::string narrow(const std::u16string& text)
{
    return std::string(text.begin(), text.end());
}

std::u16string widen(const char* text)
{
    return std::u16string(text, text + std::strlen(text));
}

TEST(ParamsVst3ValueToString, WritesTheTextOfANormalisedValue)
{
    const struct {
        ParamID id;
        double normalized;
        const char* text;
    } cases[] = {
        {parameterIdCutoff, 0.0, "20.00"},
        {parameterIdCutoff, 0.5, "632.45"},
        {parameterIdCutoff, 0.5663233347786729, "999.99"},  // the default: a hair below 1000
        {parameterIdCutoff, 1.0, "19999.99"},
        {parameterIdQ, 0.0, "0.50"},
        {parameterIdQ, 0.25, "2.87"},
        {parameterIdQ, 0.5, "5.24"},
        {parameterIdQ, 1.0, "10.00"},
        {parameterIdQ, -0.1, "-0.45"},
        {parameterIdQ, kNaN, ".00"},
        {parameterIdCutoff, 1e6, "inf"},  // exp overflows
    };
    for (const auto& c : cases) {
        GuardedText out;
        ASSERT_EQ(paramValueToString(c.id, c.normalized, out.string()), kResultOk);
        EXPECT_EQ(narrow(out.text()), c.text) << "id " << c.id << " at " << c.normalized;
    }
}

TEST(ParamsVst3ValueToString, RefusesAnUnknownIdAndLeavesTheStringAlone)
{
    for (ParamID id : {ParamID{0}, ParamID{112}, ParamID{0x6A566FCE}}) {
        GuardedText out;
        EXPECT_EQ(paramValueToString(id, 0.5, out.string()), kResultFalse);
        EXPECT_EQ(out.units[0], GuardedText::mark) << "id " << id;
    }
}

TEST(ParamsVst3PlainToString, WritesTwoTruncatedDecimals)
{
    const struct {
        double plain;
        const char* text;
    } cases[] = {
        {1000.0, "1000.00"},
        {100.0, "100.00"},
        {1.0, "1.00"},
        {9.99, "9.99"},
        {5.25, "5.24"},  // 0.25 / 0.1 is 2.4999999999999996
        {0.3, "0.29"},
        {0.999, "0.99"},
        {0.01, "0.00"},  // the divisor 0.010000000000000002 lies above 0.01
        {0.005, "0.00"},
        {-12.5, "-12.50"},
        {-0.45000000000000007, "-0.45"},
        {0.0, "0.00"},
        {-0.0, "0.00"},  // negative zero is not below zero
        {kNaN, ".00"},
        {-kNaN, ".00"},
        {1e15, "1000000000000000.00"},
        {4294967296.5, "4294967296.50"},
        {4294967296.75, "4294967296.74"},
    };
    for (const auto& c : cases) {
        GuardedText out;
        paramPlainToString(c.plain, out.string());
        EXPECT_EQ(narrow(out.text()), c.text) << "plain " << c.plain;
    }
}

TEST(ParamsVst3PlainToString, LeavesTheUnitsBehindTheZeroUnit)
{
    GuardedText out;
    paramPlainToString(5.25, out.string());
    EXPECT_EQ(narrow(std::u16string(out.units, 4)), "5.24");
    EXPECT_EQ(out.units[4], 0);
    for (std::size_t i = 5; i < sizeof out.units / sizeof out.units[0]; ++i)
        ASSERT_EQ(out.units[i], GuardedText::mark) << "unit " << i;
}

// The string holds 128 units: a sign, the integer digits, ".", two digits and
// the zero unit. Magnitudes whose digits do not fit, and infinite ones, are
// written as "inf".
TEST(ParamsVst3PlainToString, NeverWritesPastTheString)
{
    const struct {
        const char* name;
        double plain;
        std::size_t integerDigits;  // 0: written as "inf"
        bool negative;
    } cases[] = {
        {"123 digits after a sign", -9.99e122, 123, true},
        {"124 digits after a sign", -2e123, 0, true},
        {"124 digits, no sign", 2e123, 124, false},
        {"124 digits, the most without a sign", 9.99e123, 124, false},
        {"125 digits", 2e124, 0, false},
        {"the largest double", std::numeric_limits<double>::max(), 0, false},
        {"the lowest double", std::numeric_limits<double>::lowest(), 0, true},
        {"infinity", kInf, 0, false},
        {"negative infinity", -kInf, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GuardedText out;
        paramPlainToString(c.plain, out.string());
        EXPECT_TRUE(out.guardsIntact());
        std::string text = narrow(out.text());
        std::string sign = c.negative ? "-" : "";
        if (c.integerDigits == 0) {
            EXPECT_EQ(text, sign + "inf");
            continue;
        }
        ASSERT_EQ(text.size(), sign.size() + c.integerDigits + 3);
        EXPECT_EQ(text.substr(0, sign.size()), sign);
        std::string digits = text.substr(sign.size(), c.integerDigits);
        EXPECT_EQ(digits.find_first_not_of("0123456789"), std::string::npos) << digits;
        EXPECT_NE(digits[0], '0');
        EXPECT_EQ(text[text.size() - 3], '.');
    }
}

// Every count of integer digits the string has room for is written whole: from
// one digit to 124, at the power of ten where the count starts and just below the
// next one. (The count is the products': where the double nearest a power of ten
// lies below it, as for 1e23, that double is counted a digit longer and written
// with a leading zero.)
TEST(ParamsVst3PlainToString, WritesEveryIntegerDigit)
{
    double power = 1;  // 10 to the count less one, as repeated products give it
    for (std::size_t count = 1; count <= 124; ++count, power *= 10) {
        for (double plain : {power, std::nextafter(power * 10, 0.0)}) {
            SCOPED_TRACE(::testing::Message() << count << " digits: " << plain);
            GuardedText out;
            paramPlainToString(plain, out.string());
            const std::string text = narrow(out.text());
            ASSERT_EQ(text.size(), count + 3);
            EXPECT_EQ(text.find_first_not_of("0123456789"), count);
        }
    }
}

// Each parse reads a copy that ends right at the unit that ends the form, so the
// sanitizer build sees any read past it.
double parse(const char* text)
{
    std::size_t units = std::strlen(text) + 1;
    auto* copy = static_cast<TChar*>(std::malloc(units * sizeof(TChar)));
    for (std::size_t i = 0; i < units; ++i)
        copy[i] = static_cast<TChar>(text[i]);
    double value = -123.0;
    TCharToD(copy, &value);
    std::free(copy);
    return value;
}

TEST(ParamsVst3TCharToD, ReadsDigitsAndOnePointAndStopsAtTheFirstUnitThatDoesNotFit)
{
    const struct {
        const char* text;
        double value;
    } cases[] = {
        {"1000", 1000.0},
        {"999.99", 999.99},
        {"5.24", 5.24},
        {".5", 0.5},
        {"5.", 5.0},
        {"-5", -5.0},
        {"-0.5", -0.5},
        {"-.5", -0.5},
        {"007", 7.0},
        {"1e3", 1.0},
        {"1,5", 1.0},
        {"1.2.3", 1.2},
        {"3.14159", 3.1415900000000003},
        {"+5", 0.0},
        {" 5", 0.0},
        {"", 0.0},
        {".", 0.0},
        {"-", -0.0},
        {"--5", -0.0},
        {"5 Hz", 5.0},
        {"12:5", 12.0},  // ":" follows "9": it is no digit
        {"12/5", 12.0},  // "/" precedes "0"
    };
    for (const auto& c : cases)
        EXPECT_TRUE(sameValue(c.value, parse(c.text))) << '"' << c.text << '"';
}

TEST(ParamsVst3TCharToD, UnitsBeyondAsciiEndTheText)
{
    const std::u16string texts[] = {
        u"4\uFF15",     // a fullwidth digit five
        u"4\u0660",     // an Arabic-Indic digit zero
        u"4.\uFF15",    // a point before a fullwidth digit
        u"4\uFFFF",
    };
    for (const std::u16string& text : texts) {
        double value = -1.0;
        TCharToD(text.c_str(), &value);
        EXPECT_EQ(value, 4.0);
    }
}

// Long digit runs overflow to infinity and underflow their decimals to nothing,
// without reading past the zero unit.
TEST(ParamsVst3TCharToD, ReadsDigitRunsOfAnyLength)
{
    EXPECT_TRUE(sameValue(kInf, parse(std::string(400, '9').c_str())));
    EXPECT_TRUE(sameValue(1.0, parse(("1." + std::string(400, '0')).c_str())));
}

// The parse of a text with no zero unit after the form: the unit that ends the
// form is the last one there is.
TEST(ParamsVst3TCharToD, ReadsNothingPastTheUnitThatEndsTheForm)
{
    const struct {
        std::u16string units;
        double value;
    } cases[] = {
        {u"12x", 12.0}, {u"5.x", 5.0}, {u"-x", -0.0}, {u"1.2.", 1.2}, {u".5-", 0.5}, {u"+", 0.0},
    };
    for (const auto& c : cases) {
        auto* exact = static_cast<TChar*>(std::malloc(c.units.size() * sizeof(TChar)));
        std::memcpy(exact, c.units.data(), c.units.size() * sizeof(TChar));
        double value = -123.0;
        TCharToD(exact, &value);
        std::free(exact);
        EXPECT_TRUE(sameValue(c.value, value)) << narrow(c.units);
    }
}

TEST(ParamsVst3StringToValue, MapsTheParsedPlainValueWithoutClamping)
{
    const struct {
        ParamID id;
        const char* text;
        double normalized;
    } cases[] = {
        {parameterIdCutoff, "1000", 0.5663233347786729},
        {parameterIdCutoff, "20000", 1.0},
        {parameterIdCutoff, "30000", 1.0586970863518939},
        {parameterIdCutoff, "0", -kInf},
        {parameterIdCutoff, "-5", kNaN},
        {parameterIdQ, "5.25", 0.5},
        {parameterIdQ, "5.24", 0.49894736842105264},  // Q's text at 0.5 reads back lower
        {parameterIdQ, "0.5", 0.0},
        {parameterIdQ, "10", 1.0},
        {parameterIdQ, "abc", -0.05263157894736842},
    };
    for (const auto& c : cases) {
        std::u16string text = widen(c.text);
        double normalized = -123.0;
        ASSERT_EQ(paramStringToValue(c.id, text.c_str(), &normalized), kResultOk);
        EXPECT_TRUE(sameValue(c.normalized, normalized)) << "id " << c.id << " \"" << c.text << '"';
    }
}

TEST(ParamsVst3StringToValue, RefusesAnUnknownIdAndLeavesTheValueAlone)
{
    double normalized = -123.0;
    EXPECT_EQ(paramStringToValue(0, u"5", &normalized), kResultFalse);
    EXPECT_EQ(paramStringToValue(114, u"5", &normalized), kResultFalse);
    EXPECT_EQ(normalized, -123.0);
}

// What a host shows, typed back, maps to the normalised value it was shown for
// within the text's two truncated decimals.
TEST(ParamsVst3ValueText, ATextReadsBackToItsValueWithinTheTruncatedDecimals)
{
    for (ParamID id : {parameterIdCutoff, parameterIdQ}) {
        const ParameterData& row = parameterInData[paramRowOfId(id)];
        for (int step = 0; step <= 100; ++step) {
            double normalized = step / 100.0;
            String128 text;
            ASSERT_EQ(paramValueToString(id, normalized, text), kResultOk);
            double back;
            ASSERT_EQ(paramStringToValue(id, text, &back), kResultOk);
            double plain = paramNormToPlain(row, normalized);
            double readPlain = paramNormToPlain(row, back);
            EXPECT_LE(readPlain, plain * (1 + 1e-12)) << "id " << id << " at " << normalized;
            EXPECT_GT(readPlain, plain - 0.0101) << "id " << id << " at " << normalized;
        }
    }
}

}  // namespace
