// The parameters as the VST3 controller's getParameterInfo hands them to the
// host: one ParameterInfo record per parameter row (params/parameters.h), built
// while compiling, with the rows' UTF-8 texts as UTF-16 String128 fields
// (utf16Into, quillmere/utf16.h). The
// records are constant data: any thread may read them at any time.
#pragma once

#include <cstddef>

#include "params/parameters.h"
#include "quillmere/utf16.h"
#include "vst3/controller.h"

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
