// The parameters as the VST3 controller hands them to the host: ParameterInfo
// records built from the parameter rows while compiling, their UTF-8 texts as
// UTF-16 String128 fields.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "params_vst3/parameter_info.h"
#include "same_value.h"

namespace {

// A String128 as the host receives it: the text, then zero units to the end.
bool sameText(const String128 field, const char16_t* text)
{
    // Zero-filled first, so the comparison spans all 128 units and stray units behind the text
    // fail it. The copy has no bound of its own: text must fit in 128 units.
    String128 expected{};
    std::memcpy(expected, text, std::char_traits<char16_t>::length(text) * sizeof(TChar));
    // The size comes from the local array, since field is a pointer here and its sizeof would be a
    // pointer's.
    return std::memcmp(field, expected, sizeof expected) == 0;
}

TEST(ParamsVst3ParameterInfo, DescribesCutoffThenQ)
{
    struct Expected {
        ParamID id;
        const char16_t* title;
        const char16_t* units;
        double defaultNormalized;
    };
    // Cutoff's default of 1000 Hz on its logarithmic range from 20 to 20000 is ln(50) / ln(1000) =
    // 0.5663; Q's default of 0.5 is its minimum, hence 0. The loop below runs to parameterCount,
    // so this table needs a row for each parameter.
    const Expected rows[] = {
        {0x6A566FCD, u"Cutoff", u"Hz", 0.5663233347786729},
        {113, u"Q", u"", 0.0},
    };
    for (std::size_t position = 0; position < parameterCount; ++position) {
        const ParameterInfo& info = parameterInfo[position];
        SCOPED_TRACE(position);
        EXPECT_EQ(info.id, rows[position].id);
        EXPECT_TRUE(sameText(info.title, rows[position].title));
        EXPECT_TRUE(sameText(info.shortTitle, rows[position].title));
        EXPECT_TRUE(sameText(info.units, rows[position].units));
        EXPECT_EQ(info.stepCount, 0);
        EXPECT_TRUE(sameValue(rows[position].defaultNormalized, info.defaultNormalizedValue));
        EXPECT_EQ(info.unitId, 0);
        EXPECT_EQ(info.flags, kCanAutomate);
    }
}

// A row's steps and its automation flag reach the record as they are.
TEST(ParamsVst3ParameterInfo, TakesStepsAndTheAutomationFlagFromTheRow)
{
    // Both values differ from those of the plug-in's own rows (0 steps, automatable), so a
    // conversion that ignored the row would show.
    constexpr ParameterData stepped{.id = 7, .title = "Mode", .unit = "", .steps = 3, .automatable = false};
    constexpr ParameterInfo info = parameterInfoOf(stepped);
    EXPECT_EQ(info.id, 7u);
    EXPECT_TRUE(sameText(info.title, u"Mode"));
    EXPECT_EQ(info.stepCount, 3);
    EXPECT_EQ(info.flags, 0);
}

// A String128 filled with a mark, so a case sees what was written and what not.
struct MarkedString {
    static constexpr TChar mark = u'#';
    String128 units;

    MarkedString()
    {
        for (TChar& unit : units)
            unit = mark;
    }
};

TEST(ParamsVst3Utf16Into, WritesEachCharacterAsItsUnitsThenAZero)
{
    // Kept in a named string because the table holds only its c_str() pointer, which must stay
    // valid through the loop.
    const std::string longest(127, 'a');
    const struct {
        const char* name;
        const char* utf8;
        std::u16string utf16;
    } cases[] = {
        {"ASCII", "Cutoff", u"Cutoff"},
        {"empty", "", u""},
        {"two bytes", "caf\xc3\xa9", u"caf\u00e9"},
        {"three bytes", "\xe2\x82\xac 5", u"\u20ac 5"},
        {"the last before the surrogates", "\xed\x9f\xbf", u"\ud7ff"},
        {"the first after them", "\xee\x80\x80", u"\ue000"},
        {"four bytes: a surrogate pair", "\xf0\x9d\x84\x9e", u"\U0001d11e"},
        {"the last code point", "\xf4\x8f\xbf\xbf", u"\U0010ffff"},
        {"127 units, the most with the zero", longest.c_str(), std::u16string(127, u'a')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MarkedString out;
        ASSERT_TRUE(utf16Into(out.units, c.utf8));
        // The length is counted in UTF-16 units, not characters: U+1D11E becomes D834 DD1E, so two
        // units are compared and the zero is expected at index 2.
        EXPECT_EQ(std::u16string(out.units, c.utf16.size()), c.utf16);
        EXPECT_EQ(out.units[c.utf16.size()], 0);
        // With 127 units the zero sits at index 127, the last one, and there is no unit behind it
        // to look at.
        if (c.utf16.size() + 1 < 128) {
            EXPECT_EQ(out.units[c.utf16.size() + 1], MarkedString::mark) << "the units behind the zero stay";
        }
    }
}

TEST(ParamsVst3Utf16Into, RefusesTextThatIsNotUtf8OrDoesNotFit)
{
    const std::string tooLong(128, 'a');
    // 126 units plus a pair make 128, which fills the field and leaves no room for the zero.
    const std::string pairPastTheEnd = std::string(126, 'a') + "\xf0\x9d\x84\x9e";
    // The overlong forms C0 AF and E0 80 AF both carry the bits of U+002F, which has a one-byte
    // form; F4 90 80 80 would be U+110000.
    const struct {
        const char* name;
        const char* utf8;
    } cases[] = {
        {"a continuation byte alone", "a\x80"},
        {"a lead byte at the end", "a\xc3"},
        {"a lead byte before an ASCII byte", "\xc3(a"},
        {"a three-byte form cut short", "\xe2\x82"},
        {"an overlong two-byte form", "\xc0\xaf"},
        {"an overlong three-byte form", "\xe0\x80\xaf"},
        {"an overlong four-byte form", "\xf0\x8f\xbf\xbf"},
        {"a high surrogate", "\xed\xa0\x80"},
        {"a low surrogate", "\xed\xbf\xbf"},
        {"beyond U+10FFFF", "\xf4\x90\x80\x80"},
        {"a five-byte lead", "\xf8\x88\x80\x80\x80"},
        {"the byte 0xff", "\xff"},
        {"128 units: no room for the zero", tooLong.c_str()},
        {"a pair that would take units 126 and 127", pairPastTheEnd.c_str()},
    };
    for (const auto& c : cases) {
        MarkedString out;
        // Only the refusal is checked; what a refused call leaves in the field is not pinned down.
        EXPECT_FALSE(utf16Into(out.units, c.utf8)) << c.name;
    }
}

}  // namespace
