// The fixed-size text fields of the CLAP records (names of parameters and
// ports), filled from the project's ASCII texts, UTF-8 or UTF-16 alike: each
// unit is one byte of the field. constexpr, so the records can be constant
// data.
#pragma once

#include <cstddef>

// Whether text, up to its zero, is ASCII and shorter than a field of size
// bytes, zero included.
template <class Unit>
constexpr bool fitsField(const Unit* text, std::size_t size)
{
    std::size_t length = 0;
    for (; text[length] != 0; ++length) {
        if (static_cast<unsigned>(text[length]) > 0x7f)
            return false;
    }
    return length < size;
}

// Copies text and its zero into field from position at; returns the position
// of the zero. The caller makes sure it fits (fitsField).
template <class Unit, std::size_t size>
constexpr std::size_t putText(char (&field)[size], std::size_t at, const Unit* text)
{
    for (; *text != 0; ++text)
        field[at++] = static_cast<char>(*text);
    field[at] = 0;
    return at;
}
