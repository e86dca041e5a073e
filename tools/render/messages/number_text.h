// Numbers as the messages and labels show them.
#pragma once

#include <cstdint>
#include <string>

// A plain value as the messages and labels show it: "%g", 6 digits (or as
// many as digits says).
std::string numberText(double value, int digits = 6);
// The shortest text that reads back as exactly value ("50.009247").
std::string shortestText(double value);
std::string shortestText(float value);
// A count of samples: "1 sample", "2 samples".
std::string samplesText(int64_t count);
