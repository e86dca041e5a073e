// Helpers for comparing floats bit for bit.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>

#include "dsp/fast_math.h"

// A value the compiler cannot see through, so that the code under test runs as
// compiled and is not folded into a constant while compiling.
template <class T>
T opaque(T value)
{
    volatile T hidden = value;
    return hidden;
}

// Passes when actual has exactly the bits expected; prints both in hex.
inline ::testing::AssertionResult hasBits(uint32_t expected, float actual)
{
    if (bitsOfFloat(actual) == expected)
        return ::testing::AssertionSuccess();
    char text[96];
    std::snprintf(text, sizeof text, "got %.9g (0x%08x), expected %.9g (0x%08x)", actual, bitsOfFloat(actual),
                  floatFromBits(expected), expected);
    return ::testing::AssertionFailure() << text;
}

inline ::testing::AssertionResult sameBits(float expected, float actual)
{
    return hasBits(bitsOfFloat(expected), actual);
}
