// The two parameters: what the host reads (parameterInfo) and how values are
// converted and bounded (parameterInData). Toward the host values are normalised;
// everywhere inside they are plain (Hz for Cutoff, the filter's Q for Q).
#pragma once

#include <cstddef>

#include "vst3/controller.h"

// Rounding and mapping flags of a ParameterData row.
inline constexpr uint32 paramFlagsSwitch = 3;  // either low bit: rounded to 0 or 1
inline constexpr uint32 paramFlagInteger = 4;  // rounded to a whole number
inline constexpr uint32 paramFlagMapLog = 8;   // logarithmic mapping

struct ParameterData {
    int64 index;  // engine input that receives the value
    double min;
    double max;
    double defaultValue;
    uint32 flags;
    double logRange;  // ln(max / min) with paramFlagMapLog, else 0
};

inline constexpr std::size_t parameterCount = 2;

extern const ParameterInfo parameterInfo[parameterCount];
extern const ParameterData parameterInData[parameterCount];
// parameterInfo position -> parameterInData row.
extern const std::size_t parameterInfoToDataIndex[parameterCount];

// The parameterInfo position of id, or the all-ones value for an id that names no
// parameter. Test the result against parameterCount before indexing.
std::size_t paramIndexOfId(ParamID id);
// Neither takes nor gives clamped values.
double paramNormToPlain(const ParameterData& row, double normalised);
double paramPlainToNorm(const ParameterData& row, double plain);
// Rounds per the row's flags, then clamps to its range (a NaN passes unchanged).
double paramRoundClamp(const ParameterData& row, double value);
