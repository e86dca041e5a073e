// UTF-16 from a plug-in's records as UTF-8: every character whole, the text cut
// at its terminator or its capacity, and never a byte of invalid UTF-8.
#include <gtest/gtest.h>

#include <algorithm>
#include <cwchar>
#include <locale>
#include <string>

#include "host/utf16_text.h"
#include "quillmere/utf16.h"

namespace {

// count euro signs, three bytes each in UTF-8.
std::string euros(size_t count)
{
    std::string text;
    for (size_t i = 0; i < count; ++i)
        text += "\xE2\x82\xAC";
    return text;
}

TEST(HostUtf16Text, BecomesUtf8WithEveryUnitThatIsNoCharacterReplaced)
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

// The project's one conversion (quillmere/utf16.h), both ways, held to the C++
// library's for every code point: the library's UTF-8 of a point becomes the
// UTF-16 the library makes of it, and that UTF-16 becomes the same UTF-8 again,
// whole.
TEST(HostUtf16Conversion, EveryCodePointConvertsBothWaysAsTheCxxLibraryConvertsIt)
{
    const auto& toUtf8 = std::use_facet<std::codecvt<char32_t, char8_t, std::mbstate_t>>(std::locale::classic());
    const auto& toUtf16 = std::use_facet<std::codecvt<char16_t, char8_t, std::mbstate_t>>(std::locale::classic());
    long wrong = 0;
    for (char32_t point = 1; point <= 0x10FFFF && wrong < 10; ++point) {
        if (point >= 0xD800 && point <= 0xDFFF)
            continue;
        std::mbstate_t state{};
        const char32_t* pointNext = nullptr;
        char8_t utf8[4];
        char8_t* utf8End = nullptr;
        ASSERT_EQ(toUtf8.out(state, &point, &point + 1, pointNext, utf8, utf8 + 4, utf8End), std::codecvt_base::ok);
        state = {};
        const char8_t* utf8Next = nullptr;
        char16_t library[2];
        char16_t* libraryEnd = nullptr;
        ASSERT_EQ(toUtf16.in(state, utf8, utf8End, utf8Next, library, library + 2, libraryEnd),
                  std::codecvt_base::ok);
        const std::u16string expected16(library, libraryEnd);
        const std::string expected8(utf8, utf8End);

        char16_t units[3] = {};
        const bool read = utf16Into(units, expected8.c_str());
        char bytes[utf8Capacity(2)];
        bool whole = false;
        const std::size_t length = utf8Into(bytes, library, expected16.size(), whole);
        if (!read || std::u16string(units) != expected16 || std::string(bytes, length) != expected8 || !whole) {
            ADD_FAILURE() << "U+" << std::hex << static_cast<unsigned long>(point);
            ++wrong;
        }
    }
}

// Each surrogate alone, wherever it stands, becomes the replacement character,
// and the conversion says the text was not whole.
TEST(HostUtf16Conversion, EveryLoneSurrogateBecomesTheReplacementCharacter)
{
    for (char16_t surrogate = 0xD800; surrogate <= 0xDFFF; ++surrogate) {
        const char16_t texts[][3] = {{u'a', surrogate, u'b'}, {u'a', surrogate, 0}, {surrogate, u'b', 0}};
        const char* expected[] = {"a\xEF\xBF\xBD" "b", "a\xEF\xBF\xBD", "\xEF\xBF\xBD" "b"};
        for (std::size_t k = 0; k < 3; ++k) {
            char bytes[utf8Capacity(3)];
            bool whole = true;
            const std::size_t length = utf8Into(bytes, texts[k], 3, whole);
            EXPECT_EQ(std::string(bytes, length), expected[k]) << std::hex << static_cast<unsigned>(surrogate);
            EXPECT_FALSE(whole) << std::hex << static_cast<unsigned>(surrogate);
        }
    }
}

}  // namespace
