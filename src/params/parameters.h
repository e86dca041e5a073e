// The two parameters: what the host reads (parameterInfo) and how values are
// converted and bounded (parameterInData). Toward the host values are normalised
// (nominally 0 to 1); everywhere inside they are plain (Hz for Cutoff, the filter's
// Q for Q). The tables are constant: nothing writes them at run time, so any thread
// may read them and call the operations below at any time.
#pragma once

#include <cstddef>

#include "vst3/controller.h"

// Rounding and mapping flags of a ParameterData row. No other bit is looked at.
inline constexpr uint32 paramFlagsSwitch = 3;  // either low bit: rounded to 0 or 1
inline constexpr uint32 paramFlagInteger = 4;  // rounded to a whole number
inline constexpr uint32 paramFlagMapLog = 8;   // logarithmic mapping

struct ParameterData {
    int64 index;  // engine input that receives the value: 0 cutoff, 1 Q
    double min;
    double max;
    double defaultValue;
    uint32 flags;
    double logRange;  // ln(max / min) with paramFlagMapLog, else 0
};

inline constexpr std::size_t parameterCount = 2;

inline constexpr ParamID parameterIdCutoff = 0x6A566FCD;
inline constexpr ParamID parameterIdQ = 113;

// What getParameterInfo hands the host, by position. Cutoff's default is the
// normalised value of 1000 Hz exactly as paramPlainToNorm computes it
// (ln 50 / ln 1000); Q's default is its minimum.
inline constexpr ParameterInfo parameterInfo[parameterCount] = {
    {.id = parameterIdCutoff,
     .title = u"Cutoff",
     .shortTitle = u"Cutoff",
     .units = u"Hz",
     .stepCount = 0,
     .defaultNormalizedValue = 0.5663233347786729,
     .unitId = 0,
     .flags = kCanAutomate},
    {.id = parameterIdQ,
     .title = u"Q",
     .shortTitle = u"Q",
     .units = u"",
     .stepCount = 0,
     .defaultNormalizedValue = 0.0,
     .unitId = 0,
     .flags = kCanAutomate},
};

// How values are converted and bounded, by row. Every two-entry array of plain
// values in the plug-in (the state blob among them) is in this row order.
inline constexpr ParameterData parameterInData[parameterCount] = {
    // Cutoff in Hz, mapped logarithmically; logRange is ln 1000.
    {.index = 0, .min = 20.0, .max = 20000.0, .defaultValue = 1000.0,
     .flags = paramFlagMapLog, .logRange = 6.907755278982137},
    // Q, mapped linearly.
    {.index = 1, .min = 0.5, .max = 10.0, .defaultValue = 0.5, .flags = 0, .logRange = 0.0},
};

// parameterInfo position -> parameterInData row, wherever the two tables meet.
inline constexpr std::size_t parameterInfoToDataIndex[parameterCount] = {0, 1};

// The parameterInData row behind a parameterInfo position (below parameterCount).
constexpr const ParameterData& paramDataOfPosition(std::size_t position)
{
    return parameterInData[parameterInfoToDataIndex[position]];
}

// The parameterInfo position of id, or the all-ones value for an id that names no
// parameter. Test the result against parameterCount before indexing.
std::size_t paramIndexOfId(ParamID id);

// The parameterInData row of the parameter id names, through its parameterInfo
// position; parameterCount for an id that names none. The one way from a host's
// parameter ID to the row that converts and bounds its values.
inline std::size_t paramRowOfId(ParamID id)
{
    const std::size_t position = paramIndexOfId(id);
    return position < parameterCount ? parameterInfoToDataIndex[position] : parameterCount;
}

// Normalised to plain and back, in double precision with the maths library's exp
// and log. Neither clamps its argument or its result: a normalised value outside
// 0 to 1 maps outside the plain range, and back.
double paramNormToPlain(const ParameterData& row, double normalised);
double paramPlainToNorm(const ParameterData& row, double plain);

// A plain value as it may be stored: a switch row gives 0 or 1 (1 from 0.5 up, a
// NaN gives 0); otherwise an integer row rounds halves away from zero; then the
// value is clamped to the row's range. A NaN that reaches the clamp passes it.
double paramRoundClamp(const ParameterData& row, double value);

// A plain value a host sends, as it is stored: false for a NaN, which is dropped
// (it would reach the filter's memory and silence every later sample), and
// dropped ahead of the rounding, which would make a switch row's NaN a 0;
// otherwise true, with stored the value through paramRoundClamp (infinities
// clamped like any other value out of range). A host's normalised value comes
// through paramNormToPlain first, which gives a NaN from a NaN and from nothing
// else, so a normalised NaN is dropped too.
bool paramStoredPlain(const ParameterData& row, double plain, double& stored);
