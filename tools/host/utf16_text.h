// Text a plug-in hands over in UTF-16 (VST3's String128 and the like), as
// UTF-8 for everything else the host does.
#pragma once

#include <cstddef>
#include <string>

// The UTF-8 of the text up to its first 0 or capacity code units, whichever
// comes first, by the project's one conversion (quillmere/utf16.h). A unit
// that is no character (a surrogate without its other half) becomes U+FFFD,
// the replacement character, so that the result is always valid UTF-8.
std::string utf8FromUtf16(const char16_t* text, size_t capacity);
