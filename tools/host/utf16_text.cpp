#include "host/utf16_text.h"

#include "vst3/base.h"

#if QM_WINDOWS
#include <windows.h>
#else
#include <iconv.h>

#include <bit>
#include <cerrno>
#endif

namespace {

size_t lengthOf(const char16_t* text, size_t capacity)
{
    size_t length = 0;
    while (length < capacity && text[length] != 0)
        ++length;
    return length;
}

}  // namespace

#if QM_WINDOWS

// Windows' own conversion, which puts U+FFFD in place of a lone surrogate.
std::string utf8FromUtf16(const char16_t* text, size_t capacity)
{
    const int length = static_cast<int>(lengthOf(text, capacity));
    if (length == 0)
        return {};
    const auto* wide = reinterpret_cast<const wchar_t*>(text);
    const int size = WideCharToMultiByte(CP_UTF8, 0, wide, length, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide, length, out.data(), size, nullptr, nullptr);
    return out;
}

#else

// The C library's iconv, with U+FFFD put in by hand for each code unit it
// refuses: a lone surrogate inside the text (EILSEQ) or at its end (EINVAL).
std::string utf8FromUtf16(const char16_t* text, size_t capacity)
{
    const char* from = std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";
    iconv_t conversion = iconv_open("UTF-8", from);
    if (conversion == reinterpret_cast<iconv_t>(-1))
        return {};  // glibc always has both
    std::string out;
    char* in = const_cast<char*>(reinterpret_cast<const char*>(text));  // iconv's type; it only reads
    size_t inLeft = lengthOf(text, capacity) * sizeof(char16_t);
    while (inLeft > 0) {
        char buffer[256];
        char* to = buffer;
        size_t toLeft = sizeof buffer;
        const size_t done = iconv(conversion, &in, &inLeft, &to, &toLeft);
        out.append(buffer, static_cast<size_t>(to - buffer));
        if (done == static_cast<size_t>(-1) && errno != E2BIG) {
            out += "\xEF\xBF\xBD";
            in += sizeof(char16_t);
            inLeft -= sizeof(char16_t);
        }
    }
    iconv_close(conversion);
    return out;
}

#endif
