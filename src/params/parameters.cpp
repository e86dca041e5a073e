// Conversions between normalised and plain values, and the rounding and clamping
// every stored plain value goes through. Pure functions of the constant tables.
#include "params/parameters.h"

#include <math.h>

std::size_t paramIndexOfId(ParamID id)
{
    for (std::size_t position = 0; position < parameterCount; ++position) {
        if (parameterInfo[position].id == id)
            return position;
    }
    return static_cast<std::size_t>(-1);
}

double paramNormToPlain(const ParameterData& row, double normalised)
{
    if (row.flags & paramFlagMapLog)
        return exp(normalised * row.logRange) * row.min;
    return normalised * (row.max - row.min) + row.min;
}

double paramPlainToNorm(const ParameterData& row, double plain)
{
    if (row.flags & paramFlagMapLog)
        return log(plain / row.min) / row.logRange;
    return (plain - row.min) / (row.max - row.min);
}

// Halves away from zero, truncated through a 32-bit signed integer. A value whose
// shifted form lies beyond that integer's range saturates to it rather than
// overflowing the conversion; a NaN has no whole number and stays a NaN.
static double roundHalfAway(double value)
{
    double shifted = value >= 0 ? value + 0.5 : value - 0.5;
    if (isnan(shifted))
        return value;
    if (shifted >= 2147483648.0)
        return 2147483647.0;
    if (shifted <= -2147483649.0)
        return -2147483648.0;
    return static_cast<double>(static_cast<int32>(shifted));
}

double paramRoundClamp(const ParameterData& row, double value)
{
    if (row.flags & paramFlagsSwitch)
        value = value >= 0.5 ? 1.0 : 0.0;
    else if (row.flags & paramFlagInteger)
        value = roundHalfAway(value);

    if (value < row.min)
        return row.min;
    if (value > row.max)
        return row.max;
    return value;
}
