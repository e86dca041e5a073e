// UTF-16 from a plug-in's records as UTF-8: every character whole, the text cut
// at its terminator or its capacity, and never a byte of invalid UTF-8.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "host/utf16_text.h"

namespace {

// count euro signs, three bytes each in UTF-8.
std::string euros(size_t count)
{
    std::string text;
    for (size_t i = 0; i < count; ++i)
        text += "\xE2\x82\xAC";
    return text;
}

TEST(Utf16Text, BecomesUtf8WithEveryUnitThatIsNoCharacterReplaced)
{
    struct Case {
        const char* what;
        std::u16string text;  // without its terminator unless the case holds one
        size_t capacity;
        std::string utf8;
    };
    const Case cases[] = {
        {"empty", u"", 128, ""},
        {"ASCII", u"Cutoff", 128, "Cutoff"},
        {"two-byte characters", u"Größe", 128, "Gr\xC3\xB6\xC3\x9F" "e"},
        {"a three-byte character", u"k\u03A9", 128, "k\xCE\xA9"},
        {"a surrogate pair", u"\U0001D11E clef", 128, "\xF0\x9D\x84\x9E clef"},
        {"a lone high surrogate", std::u16string{u'a', 0xD834, u'b'}, 128, "a\xEF\xBF\xBD" "b"},
        {"a lone low surrogate", std::u16string{u'a', 0xDD1E, u'b'}, 128, "a\xEF\xBF\xBD" "b"},
        {"two high surrogates then a pair", std::u16string{0xD834, 0xD834, 0xDD1E}, 128,
         "\xEF\xBF\xBD\xF0\x9D\x84\x9E"},
        {"a high surrogate last", std::u16string{u'a', 0xD834}, 128, "a\xEF\xBF\xBD"},
        {"a pair cut by the capacity", std::u16string{u'a', 0xD834, 0xDD1E}, 2, "a\xEF\xBF\xBD"},
        {"full to the capacity, no terminator", u"Cutoff", 3, "Cut"},
        {"stops at the terminator", std::u16string{u'Q', 0, u'x'}, 128, "Q"},
        {"longer than one go of the conversion", std::u16string(120, u'\u20AC'), 128, euros(120)},
    };
    for (const Case& c : cases) {
        std::u16string held = c.text;
        held.resize(std::max(held.size(), c.capacity), u'\0');  // the record's room, zero-filled
        EXPECT_EQ(utf8FromUtf16(held.data(), c.capacity), c.utf8) << c.what;
    }
}

}  // namespace
