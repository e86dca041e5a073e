// The parameter tables as the host reads them, and the mapping between normalised
// and plain values. Values are compared to the bit. Cutoff's are those of a
// correctly rounded exp and log; the maths libraries of Linux and of the Windows
// runtime both give them for these values, though neither rounds correctly for
// every argument and the two differ in the last bit for about one Cutoff value in
// two thousand.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "params/parameters.h"
#include "same_value.h"

namespace {

const ParameterData& cutoff = parameterInData[0];
const ParameterData& q = parameterInData[1];

// Everything a format tells its host about each parameter, row by row, in the
// order the host lists them.
TEST(ParamsRows, DescribesCutoffThenQ)
{
    struct Expected {
        uint32_t id;
        const char* title;
        const char* unit;
        const char* symbol;
        int64_t engineInput;
        double defaultValue;
        double defaultNormalised;
    };
    const Expected rows[] = {
        {0x6A566FCD, "Cutoff", "Hz", "cutoff", 0, 1000.0, 0.5663233347786729},
        {113, "Q", "", "q", 1, 0.5, 0.0},
    };
    for (std::size_t row = 0; row < parameterCount; ++row) {
        const ParameterData& data = parameterInData[row];
        SCOPED_TRACE(row);
        EXPECT_EQ(data.id, rows[row].id);
        EXPECT_STREQ(data.title, rows[row].title);
        EXPECT_STREQ(data.unit, rows[row].unit);
        EXPECT_STREQ(data.symbol, rows[row].symbol);
        EXPECT_EQ(data.index, rows[row].engineInput);
        EXPECT_TRUE(sameValue(rows[row].defaultValue, data.defaultValue));
        EXPECT_TRUE(sameValue(rows[row].defaultNormalised, data.defaultNormalised));
        EXPECT_EQ(data.steps, 0);
        EXPECT_TRUE(data.automatable);
    }
}

// The host's default is the normalised form of the row's default, so a host that
// resets a parameter lands on exactly what initialisation set.
TEST(ParamsRows, DefaultsAreTheMappedPlainDefaults)
{
    for (const ParameterData& row : parameterInData)
        EXPECT_TRUE(sameValue(paramPlainToNorm(row, row.defaultValue), row.defaultNormalised)) << row.title;
}

// Each row as the values show it: the range a stored value is held to, the
// normalised ends that reach its bounds, and its mapping: equal normalised
// steps multiply Cutoff by equal ratios (a thousandfold over the range) and add
// equal amounts to Q. Neither row rounds a value inside its range.
TEST(ParamsRows, EachRowBoundsAndMapsItsRange)
{
    const struct {
        const char* name;
        const ParameterData& row;
        double min, max;
        double quarter, half, threeQuarters;  // the plain values at 0.25, 0.5, 0.75
        double unrounded;
    } cases[] = {
        {"Cutoff", cutoff, 20.0, 20000.0, 112.4682650380698, 632.4555320336758, 3556.5588200778448, 1234.5678},
        {"Q", q, 0.5, 10.0, 2.875, 5.25, 7.625, 5.2468},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(sameValue(c.min, paramRoundClamp(c.row, -kInf)));
        EXPECT_TRUE(sameValue(c.max, paramRoundClamp(c.row, kInf)));
        EXPECT_TRUE(sameValue(0.0, paramPlainToNorm(c.row, c.min)));
        EXPECT_TRUE(sameValue(1.0, paramPlainToNorm(c.row, c.max)));
        EXPECT_TRUE(sameValue(c.quarter, paramNormToPlain(c.row, 0.25)));
        EXPECT_TRUE(sameValue(c.half, paramNormToPlain(c.row, 0.5)));
        EXPECT_TRUE(sameValue(c.threeQuarters, paramNormToPlain(c.row, 0.75)));
        EXPECT_TRUE(sameValue(c.unrounded, paramRoundClamp(c.row, c.unrounded)));
    }
}

TEST(ParamsRowOfId, FindsEachParameterAndNothingElse)
{
    const struct {
        uint32_t id;
        std::size_t row;
    } cases[] = {
        {0x6A566FCD, 0}, {113, 1}, {0, parameterCount}, {1, parameterCount}, {112, parameterCount},
        {114, parameterCount}, {0x6A566FCC, parameterCount}, {0xFFFFFFFF, parameterCount},
    };
    for (const auto& c : cases)
        EXPECT_EQ(paramRowOfId(c.id), c.row) << "id " << c.id;
}

struct MappingCase {
    const ParameterData& row;
    const char* name;
    double from;
    double to;
};

TEST(ParamsNormToPlain, MapsWithoutClamping)
{
    const MappingCase cases[] = {
        {cutoff, "Cutoff", 0.0, 20.0},
        {cutoff, "Cutoff", 0.5, 632.4555320336758},
        {cutoff, "Cutoff", 0.5663233347786729, 999.9999999999999},  // a hair below 1000
        {cutoff, "Cutoff", 1.0, 19999.999999999996},                // not 20000
        {cutoff, "Cutoff", 1.1, 39905.246299377606},
        {q, "Q", 0.0, 0.5},
        {q, "Q", 0.25, 2.875},
        {q, "Q", 0.5, 5.25},
        {q, "Q", 1.0, 10.0},
        {q, "Q", 1.1, 10.950000000000001},
        {q, "Q", -0.1, -0.45000000000000007},
        {q, "Q", kNaN, kNaN},
    };
    for (const MappingCase& c : cases)
        EXPECT_TRUE(sameValue(c.to, paramNormToPlain(c.row, c.from))) << c.name << " at " << c.from;
}

TEST(ParamsPlainToNorm, MapsWithoutClamping)
{
    const MappingCase cases[] = {
        {cutoff, "Cutoff", 1000.0, 0.5663233347786729},
        {cutoff, "Cutoff", 20000.0, 1.0},
        {cutoff, "Cutoff", 20.0, 0.0},
        {cutoff, "Cutoff", 30000.0, 1.0586970863518939},
        {cutoff, "Cutoff", 0.0, -kInf},
        {cutoff, "Cutoff", -5.0, kNaN},
        {q, "Q", 0.5, 0.0},
        {q, "Q", 5.25, 0.5},
        {q, "Q", 5.24, 0.49894736842105264},
        {q, "Q", 10.0, 1.0},
        {q, "Q", 10.950000000000001, 1.1},
    };
    for (const MappingCase& c : cases)
        EXPECT_TRUE(sameValue(c.to, paramPlainToNorm(c.row, c.from))) << c.name << " at " << c.from;
}

// The plug-in's own rows set no rounding flag; these rows carry each kind.
constexpr ParameterData switchLow{.min = 0, .max = 1, .flags = 1};
constexpr ParameterData switchHigh{.min = 0, .max = 1, .flags = 2};
constexpr ParameterData switchBoth{.min = 0, .max = 1, .flags = paramFlagsSwitch};
constexpr ParameterData switchAndInteger{.min = 0, .max = 1, .flags = paramFlagsSwitch | paramFlagInteger};
constexpr ParameterData integer{.min = -10, .max = 10, .flags = paramFlagInteger};
constexpr ParameterData wideInteger{.min = -1e12, .max = 1e12, .flags = paramFlagInteger};
constexpr ParameterData logInteger{.min = 1, .max = 100, .flags = paramFlagInteger | paramFlagMapLog};
constexpr ParameterData unknownFlag{.min = 0, .max = 1, .flags = 16};

TEST(ParamsRoundClamp, RoundsPerFlagsThenClamps)
{
    const MappingCase cases[] = {
        // No rounding flag: the clamp alone, and a NaN passes it.
        {cutoff, "Cutoff", 25000.0, 20000.0},
        {cutoff, "Cutoff", 5.0, 20.0},
        {cutoff, "Cutoff", 632.4555320336758, 632.4555320336758},
        {cutoff, "Cutoff", kInf, 20000.0},
        {cutoff, "Cutoff", -kInf, 20.0},
        {cutoff, "Cutoff", kNaN, kNaN},
        {q, "Q", 0.2, 0.5},
        {q, "Q", 10.5, 10.0},
        {q, "Q", 5.25, 5.25},
        {unknownFlag, "unknown flag", 0.25, 0.25},
        // Either switch bit: 1 from 0.5 up, else 0; a NaN gives 0.
        {switchLow, "switch (bit 0)", 0.5, 1.0},
        {switchLow, "switch (bit 0)", 0.4999, 0.0},
        {switchHigh, "switch (bit 1)", 0.5, 1.0},
        {switchHigh, "switch (bit 1)", 0.4999, 0.0},
        {switchBoth, "switch", 7.0, 1.0},
        {switchBoth, "switch", -3.0, 0.0},
        {switchBoth, "switch", kNaN, 0.0},
        {switchAndInteger, "switch and integer", 0.6, 1.0},  // the switch wins
        {switchAndInteger, "switch and integer", 0.4, 0.0},
        // Integer: halves away from zero, then the clamp.
        {integer, "integer", 2.5, 3.0},
        {integer, "integer", -2.5, -3.0},
        {integer, "integer", 2.4999, 2.0},
        {integer, "integer", -2.4999, -2.0},
        {integer, "integer", 0.4, 0.0},
        {integer, "integer", -0.4, 0.0},  // through an integer: no negative zero
        {integer, "integer", 9.7, 10.0},
        {integer, "integer", 10.6, 10.0},
        {integer, "integer", -12.0, -10.0},
        {integer, "integer", kNaN, kNaN},
        {logInteger, "log and integer", 31.6, 32.0},
        // Beyond the 32-bit integer the rounding goes through, it saturates.
        {wideInteger, "wide integer", 2147483646.5, 2147483647.0},
        {wideInteger, "wide integer", 3e9, 2147483647.0},
        {wideInteger, "wide integer", -3e9, -2147483648.0},
        {wideInteger, "wide integer", kInf, 2147483647.0},
        {wideInteger, "wide integer", -kInf, -2147483648.0},
    };
    for (const MappingCase& c : cases)
        EXPECT_TRUE(sameValue(c.to, paramRoundClamp(c.row, c.from))) << c.name << " at " << c.from;
}

// What a binding stores of a host's value: a NaN of either sign is dropped for
// every kind of row, also a switch row, whose rounding would make it a 0; any
// other value, infinities among them, is stored as paramRoundClamp gives it.
TEST(ParamsStoredPlain, DropsANaNAheadOfTheRoundingAndStoresTheRest)
{
    const MappingCase cases[] = {
        {cutoff, "Cutoff", 632.4555320336758, 632.4555320336758},
        {cutoff, "Cutoff", kInf, 20000.0},
        {q, "Q", -kInf, 0.5},
        {switchBoth, "switch", 0.7, 1.0},
        {integer, "integer", -2.5, -3.0},
    };
    for (const MappingCase& c : cases) {
        double stored = kNaN;
        EXPECT_TRUE(paramStoredPlain(c.row, c.from, stored)) << c.name << " at " << c.from;
        EXPECT_TRUE(sameValue(c.to, stored)) << c.name << " at " << c.from;
    }
    for (const ParameterData* row : {&cutoff, &q, &switchBoth, &integer}) {
        for (double value : {kNaN, -kNaN}) {
            double stored = 3.0;
            EXPECT_FALSE(paramStoredPlain(*row, value, stored)) << "flags " << row->flags << " at " << value;
            EXPECT_TRUE(sameValue(3.0, stored)) << "a dropped value leaves stored as it was";
        }
    }
}

}  // namespace
