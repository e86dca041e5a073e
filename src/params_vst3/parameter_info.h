// The parameters as the VST3 controller's getParameterInfo hands them to the
// host: one ParameterInfo record per parameter row (params/parameters.h), built
// while compiling, with the rows' UTF-8 texts as UTF-16 String128 fields. The
// records are constant data: any thread may read them at any time.
#pragma once

#include <cstddef>

#include "params/parameters.h"
#include "vst3/controller.h"

// UTF-8 text into string as UTF-16 units, a zero unit after them and the rest of
// string as it was. False for text that is not UTF-8 (a stray or missing
// continuation byte, an overlong form, a surrogate, a code point beyond
// U+10FFFF) or does not fit the 128 units with its zero; string is then not to
// be used.
constexpr bool utf16Into(String128 string, const char* text)
{
    // The least code point of each sequence length: anything below is overlong.
    constexpr char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    constexpr std::size_t units = sizeof(String128) / sizeof(TChar);
    std::size_t at = 0;
    for (std::size_t i = 0; text[i] != 0;) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t length = lead < 0x80 ? 1 : (lead & 0xe0) == 0xc0 ? 2 : (lead & 0xf0) == 0xe0 ? 3
                                                    : (lead & 0xf8) == 0xf0 ? 4 : 0;
        if (length == 0)
            return false;
        char32_t point = length == 1 ? lead : lead & (0x7f >> length);
        // A zero byte is no continuation byte, so the text's end stops the loop.
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xc0) != 0x80)
                return false;
            point = (point << 6) | (next & 0x3f);
        }
        if (point < least[length] || point > 0x10ffff || (point >= 0xd800 && point <= 0xdfff))
            return false;
        if (at + (point >= 0x10000 ? 2 : 1) >= units)
            return false;
        if (point >= 0x10000) {
            string[at++] = static_cast<TChar>(0xd800 + ((point - 0x10000) >> 10));
            string[at++] = static_cast<TChar>(0xdc00 + ((point - 0x10000) & 0x3ff));
        } else {
            string[at++] = static_cast<TChar>(point);
        }
        i += length;
    }
    string[at] = 0;
    return true;
}

// The record of one row: its title as both the title and the short title, the
// unit, the steps and the normalised default; in the root unit; automatable as
// the row says. Every unit after a text's zero is zero.
constexpr ParameterInfo parameterInfoOf(const ParameterData& row)
{
    ParameterInfo info{};
    info.id = row.id;
    utf16Into(info.title, row.title);
    utf16Into(info.shortTitle, row.title);
    utf16Into(info.units, row.unit);
    info.stepCount = row.steps;
    info.defaultNormalizedValue = row.defaultNormalised;
    info.unitId = 0;
    info.flags = row.automatable ? kCanAutomate : 0;
    return info;
}

// Every row's texts are UTF-8 and fit their String128 fields.
constexpr bool parameterTextsFit()
{
    for (const ParameterData& row : parameterInData) {
        String128 scratch{};
        if (!utf16Into(scratch, row.title) || !utf16Into(scratch, row.unit))
            return false;
    }
    return true;
}
static_assert(parameterTextsFit(), "a parameter's title or unit is not UTF-8 or does not fit a String128");

struct ParameterInfoTable {
    ParameterInfo records[parameterCount];
};

constexpr ParameterInfoTable parameterInfoTableOf()
{
    ParameterInfoTable table{};
    for (std::size_t row = 0; row < parameterCount; ++row)
        table.records[row] = parameterInfoOf(parameterInData[row]);
    return table;
}

inline constexpr ParameterInfoTable parameterInfoTable = parameterInfoTableOf();

// What getParameterInfo hands the host, by position: the rows' order.
inline constexpr const ParameterInfo (&parameterInfo)[parameterCount] = parameterInfoTable.records;
