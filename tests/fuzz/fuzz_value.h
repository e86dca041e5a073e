// A parameter value as a fuzzed host sends it: mostly within 0 to 1, but any
// double, a NaN and the infinities too.
#pragma once

#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>

inline double fuzzValue(FuzzedDataProvider& fuzz)
{
    switch (fuzz.ConsumeIntegralInRange(0, 3)) {
    case 0: return fuzz.ConsumeProbability<double>();
    case 1: return fuzz.ConsumeFloatingPoint<double>();
    case 2: return std::nan("");
    default: return fuzz.ConsumeBool() ? INFINITY : -INFINITY;
    }
}
