// Numbers as the messages and labels show them.
#pragma once

#include <string>

// A plain value as the messages and labels show it: "%g", 6 digits.
std::string numberText(double value);
