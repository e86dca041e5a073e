// Exact comparison of doubles for the tables of cases: the same bit pattern, so
// that -0 differs from 0, except that any NaN matches any NaN.
#pragma once

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>

inline ::testing::AssertionResult sameValue(double expected, double actual)
{
    if (std::isnan(expected) && std::isnan(actual))
        return ::testing::AssertionSuccess();
    if (std::bit_cast<std::uint64_t>(expected) == std::bit_cast<std::uint64_t>(actual))
        return ::testing::AssertionSuccess();
    char text[96];
    std::snprintf(text, sizeof text, "expected %.17g, got %.17g", expected, actual);
    return ::testing::AssertionFailure() << text;
}

inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
inline constexpr double kInf = std::numeric_limits<double>::infinity();
