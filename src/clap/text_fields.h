// The fixed-size text fields of the CLAP records (names of parameters and
// ports, value texts), filled from the project's UTF-8 texts as they stand.
// constexpr, so the records can be constant data.
#pragma once

#include <cstddef>

// Whether text, up to its zero, is shorter than a field of size bytes, zero
// included: a text that fits is never cut inside a character.
constexpr bool fitsField(const char* text, std::size_t size)
{
    std::size_t length = 0;
    while (text[length] != 0)
        ++length;
    return length < size;
}

// Copies text and its zero into field from position at; returns the position
// of the zero. The caller makes sure it fits (fitsField).
template <std::size_t size>
constexpr std::size_t putText(char (&field)[size], std::size_t at, const char* text)
{
    for (; *text != 0; ++text)
        field[at++] = *text;
    field[at] = 0;
    return at;
}
