// The one conversion each way between UTF-8 and UTF-16, for every text the
// project turns from one into the other: the parameter rows' UTF-8 into VST3's
// UTF-16 records while compiling (params_vst3), the factory's UTF-16 texts
// into moduleinfo.json's UTF-8 (src/module's writer, on the build machine),
// and a plug-in's UTF-16 texts into the UTF-8 a host works with (tools/host).
// Plain constexpr code, so that the compiler can run it as well as a program:
// the plug-in's records are built by it while compiling, and the module calls
// no library for them.
#pragma once

#include <cstddef>

// [any thread, any state]
// UTF-8 text into out as UTF-16 units, a zero unit after them and the rest of
// out as it was. False for text that is not UTF-8 (a stray or missing
// continuation byte, an overlong form, a surrogate, a code point beyond
// U+10FFFF) or does not fit the units of out with its zero; out is then not to
// be used.
template <std::size_t units>
constexpr bool utf16Into(char16_t (&out)[units], const char* text)
{
    // The least code point of each sequence length: anything below is overlong.
    constexpr char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    std::size_t at = 0;
    for (std::size_t i = 0; text[i] != 0;) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t length = lead < 0x80 ? 1 : (lead & 0xe0) == 0xc0 ? 2 : (lead & 0xf0) == 0xe0 ? 3
                                                    : (lead & 0xf8) == 0xf0 ? 4 : 0;
        if (length == 0)
            return false;
        char32_t point = length == 1 ? lead : lead & (0x7f >> length);
        // A zero byte is no continuation byte, so the text's end stops the loop.
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xc0) != 0x80)
                return false;
            point = (point << 6) | (next & 0x3f);
        }
        if (point < least[length] || point > 0x10ffff || (point >= 0xd800 && point <= 0xdfff))
            return false;
        if (at + (point >= 0x10000 ? 2 : 1) >= units)
            return false;
        if (point >= 0x10000) {
            out[at++] = static_cast<char16_t>(0xd800 + ((point - 0x10000) >> 10));
            out[at++] = static_cast<char16_t>(0xdc00 + ((point - 0x10000) & 0x3ff));
        } else {
            out[at++] = static_cast<char16_t>(point);
        }
        i += length;
    }
    out[at] = 0;
    return true;
}

// The most bytes that units UTF-16 units become in UTF-8: three for each (a
// surrogate pair, two units, becomes four).
constexpr std::size_t utf8Capacity(std::size_t units)
{
    return 3 * units;
}

// [any thread, any state]
// The UTF-16 text up to its first zero unit or its units-th, whichever comes
// first, into out as UTF-8, with no zero after it; the count of bytes written,
// at most utf8Capacity(units). A unit that is no character (a surrogate without
// its other half, also one whose other half lies past units) becomes U+FFFD,
// the replacement character, and clears whole, so the bytes are always UTF-8
// and the caller decides whether such a text is an error.
constexpr std::size_t utf8Into(char* out, const char16_t* text, std::size_t units, bool& whole)
{
    std::size_t at = 0;
    whole = true;
    for (std::size_t i = 0; i < units && text[i] != 0; ++i) {
        char32_t point = text[i];
        const bool high = point >= 0xd800 && point <= 0xdbff;
        if (high && i + 1 < units && text[i + 1] >= 0xdc00 && text[i + 1] <= 0xdfff) {
            point = 0x10000 + ((point - 0xd800) << 10) + (text[i + 1] - 0xdc00);
            ++i;
        } else if (point >= 0xd800 && point <= 0xdfff) {
            point = 0xfffd;
            whole = false;
        }
        if (point < 0x80) {
            out[at++] = static_cast<char>(point);
        } else if (point < 0x800) {
            out[at++] = static_cast<char>(0xc0 | (point >> 6));
            out[at++] = static_cast<char>(0x80 | (point & 0x3f));
        } else if (point < 0x10000) {
            out[at++] = static_cast<char>(0xe0 | (point >> 12));
            out[at++] = static_cast<char>(0x80 | ((point >> 6) & 0x3f));
            out[at++] = static_cast<char>(0x80 | (point & 0x3f));
        } else {
            out[at++] = static_cast<char>(0xf0 | (point >> 18));
            out[at++] = static_cast<char>(0x80 | ((point >> 12) & 0x3f));
            out[at++] = static_cast<char>(0x80 | ((point >> 6) & 0x3f));
            out[at++] = static_cast<char>(0x80 | (point & 0x3f));
        }
    }
    return at;
}
