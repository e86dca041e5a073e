#include "messages/number_text.h"

#include <charconv>
#include <cstdio>

std::string numberText(double value, int digits)
{
    char text[40];
    std::snprintf(text, sizeof text, "%.*g", digits, value);
    return text;
}

namespace {

template <typename Number>
std::string shortestOf(Number value)
{
    char text[64];
    return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

}  // namespace

std::string samplesText(int64_t count)
{
    return std::to_string(count) + (count == 1 ? " sample" : " samples");
}

std::string shortestText(double value)
{
    return shortestOf(value);
}

std::string shortestText(float value)
{
    return shortestOf(value);
}
