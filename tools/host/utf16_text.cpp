#include "host/utf16_text.h"

#include <cwchar>
#include <locale>

namespace {

// The C++ library's own UTF-16 to UTF-8 conversion, which needs no locale and
// no conversion tables on disk (a cross system's root under an emulator has
// neither).
using Utf16ToUtf8 = std::codecvt<char16_t, char8_t, std::mbstate_t>;

size_t lengthOf(const char16_t* text, size_t capacity)
{
    size_t length = 0;
    while (length < capacity && text[length] != 0)
        ++length;
    return length;
}

}  // namespace

std::string utf8FromUtf16(const char16_t* text, size_t capacity)
{
    const auto& conversion = std::use_facet<Utf16ToUtf8>(std::locale::classic());
    const char16_t* from = text;
    const char16_t* const end = text + lengthOf(text, capacity);
    // Room for the worst case: three bytes for each unit (a pair, two units,
    // takes four), and the replacement character's three.
    std::u8string out(static_cast<size_t>(end - from) * 3, u8'\0');
    size_t used = 0;
    while (from < end) {
        std::mbstate_t state{};
        const char16_t* next = from;
        char8_t* to = out.data() + used;
        conversion.out(state, from, end, next, to, out.data() + out.size(), to);
        used = static_cast<size_t>(to - out.data());
        from = next;
        if (from < end) {
            // With room for all of it, the conversion stops only at a unit that
            // is no character: a lone surrogate, inside the text or at its end.
            out.replace(used, 3, u8"\uFFFD");
            used += 3;
            ++from;
        }
    }
    out.resize(used);
    return std::string(out.begin(), out.end());
}
