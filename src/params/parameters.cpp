// Conversions between normalised and plain values, and the rounding and clamping
// every stored plain value goes through. Pure functions of the constant tables.
#include "params/parameters.h"

#include <float.h>
#include <math.h>

std::size_t paramRowOfId(uint32_t id)
{
    std::size_t row = 0;
    while (row < parameterCount && parameterInData[row].id != id)
        ++row;
    return row;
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
    return static_cast<double>(static_cast<int32_t>(shifted));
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

// paramNormToPlain gives a NaN only from a NaN while every row's numbers are
// finite, a linear row's span (max - min) is above 0 and a logarithmic row's
// minimum and logRange are above 0. A normalised value that is not a NaN, times
// that span or logRange, is then a number or an infinity; adding the finite
// minimum keeps it one, and so does exp (0 to infinity) times the positive
// minimum. So paramStoredPlain tells a normalised NaN by the plain value.
static constexpr bool isFinite(double value)
{
    return value >= -DBL_MAX && value <= DBL_MAX;
}

static constexpr bool mappingGivesNaNOnlyFromNaN()
{
    for (const ParameterData& row : parameterInData) {
        const bool usable = (row.flags & paramFlagMapLog)
                                ? isFinite(row.min) && row.min > 0.0 && isFinite(row.logRange) && row.logRange > 0.0
                                : isFinite(row.min) && isFinite(row.max - row.min) && row.max - row.min > 0.0;
        if (!usable)
            return false;
    }
    return true;
}
static_assert(mappingGivesNaNOnlyFromNaN(), "a normalised value that is not a NaN could map to a NaN");

bool paramStoredPlain(const ParameterData& row, double plain, double& stored)
{
    if (plain != plain)
        return false;
    stored = paramRoundClamp(row, plain);
    return true;
}
