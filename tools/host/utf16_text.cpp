/*
 * Converts into a buffer of utf8Capacity bytes, then cuts it to the length utf8Into returns.
 */
#include "host/utf16_text.h"

#include "quillmere/utf16.h"

std::string utf8FromUtf16(const char16_t* text, size_t capacity)
{
    std::string out(utf8Capacity(capacity), '\0');
    bool whole = false;
    out.resize(utf8Into(out.data(), text, capacity, whole));
    return out;
}
