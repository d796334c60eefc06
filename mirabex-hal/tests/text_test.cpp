#include "mirabex/hal/text.h"

#include <gtest/gtest.h>

#include <limits>

namespace mirabex::text {
namespace {

TEST(Trim, RemovesEveryWhiteSpaceCodePointAtBothEnds) {
    struct Case {
        std::string input;
        std::string expected;
    } cases[] = {
        {"", ""},
        {"  20XW  ", "20XW"},
        {"\t\n\v\f\rA\r\n", "A"},
        {"\u0085\u00A0\u1680A B\u2000\u200A\u2028\u2029\u202F\u205F\u3000", "A B"},
        {"\u200BA", "\u200BA"},  // zero width space is not White_Space
        {"   ", ""},
        {"\u3000", ""},
        {"é ", "é"},
    };
    for (const auto& c : cases) EXPECT_EQ(trim(c.input), c.expected) << c.input;
}

TEST(Utf8, InvalidSequencesBecomeOneReplacementPerMaximalSubpart) {
    struct Case {
        std::string input;
        std::string expected;
    } cases[] = {
        {"abc", "abc"},
        {"a\xFF" "b", "a\uFFFDb"},
        {"\xC3\xA9", "é"},
        {"\xC3", "\uFFFD"},                        // truncated two-byte sequence
        {"\xE2\x82", "\uFFFD"},                    // truncated three-byte: one maximal subpart
        {"\xE2\x82" "A", "\uFFFDA"},
        {"\xF0\x9F\x98", "\uFFFD"},
        {"\xC0\xAF", "\uFFFD\uFFFD"},              // overlong lead is never valid
        {"\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},    // surrogate: ED then two lone continuations
        {"\xF4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"\x80\x80", "\uFFFD\uFFFD"},
        {"\xE0\x80\x80", "\uFFFD\uFFFD\uFFFD"},
        {"\xF1\x80\x80\xE1\x80\xC2", "\uFFFD\uFFFD\uFFFD"},  // Unicode's own example, shortened
        {std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    for (const auto& c : cases) EXPECT_EQ(decode_utf8_lossy(c.input), c.expected);
}

// What root's terminal is shown of names others chose: one line, nothing it would act on, every
// byte told apart.
TEST(EscapeControls, ShowsControlsAndIllFormedBytesAsEscapes) {
    struct Case {
        std::string input;
        std::string expected;
    } cases[] = {
        {"/etc/a b/é€😀.conf", "/etc/a b/é€😀.conf"},
        {"new\nline", "new\\nline"},
        {"tab\tx", "tab\\tx"},
        {"cr\r", "cr\\r"},
        {"esc\x1b[31mred", "esc\\x1b[31mred"},
        {std::string("nul\0x", 5), "nul\\x00x"},
        {"bel\a del\x7f", "bel\\x07 del\\x7f"},
        // C1 controls, valid UTF-8 that some terminals still obey (U+009B is CSI), and NEL.
        {"c1\xc2\x9bx \xc2\x85", "c1\\xc2\\x9bx \\xc2\\x85"},
        {"\xc2\xa0nbsp", "\xc2\xa0nbsp"},
        {"bad\xff.conf", "bad\\xff.conf"},
        {"cut\xe2\x82", "cut\\xe2\\x82"},
        {"\xed\xa0\x80", "\\xed\\xa0\\x80"},
        {"\xc0\xaf", "\\xc0\\xaf"},
        // A backslash is the name's own, as it always was shown.
        {"back\\slash \\x41", "back\\slash \\x41"},
    };
    for (const auto& c : cases) EXPECT_EQ(escape_controls(c.input), c.expected) << c.input;

    // Whatever the bytes, what is shown is valid UTF-8 without a control, and stays as it is.
    for (int b = 0; b < 256; ++b) {
        for (const std::string& input : {std::string(1, static_cast<char>(b)), "\xc2" + std::string(1, static_cast<char>(b))}) {
            const std::string shown = escape_controls(input);
            EXPECT_TRUE(is_valid_utf8(shown)) << b;
            for (std::size_t pos = 0; pos < shown.size();) {
                const char32_t c = next_code_point(shown, pos);
                EXPECT_FALSE(c < 0x20 || (c >= 0x7F && c <= 0x9F)) << b;
            }
            EXPECT_EQ(escape_controls(shown), shown) << b;
        }
    }
}

TEST(Utf16, RoundTripsAndReplacesLoneSurrogates) {
    const std::string text = "Épreuve 20XW \U0001F600 fin";
    EXPECT_EQ(utf16_to_utf8(utf8_to_utf16(text)), text);
    EXPECT_EQ(utf8_to_utf16("\U0001F600"), std::u16string(u"\xD83D\xDE00"));
    EXPECT_EQ(utf16_to_utf8(std::u16string(1, char16_t(0xD800))), "\uFFFD");
    EXPECT_EQ(utf16_to_utf8(std::u16string{char16_t(0xDC00), u'a'}), "\uFFFDa");
    EXPECT_EQ(utf8_to_utf16("a\xFF"), std::u16string(u"a\uFFFD"));
}

TEST(AsciiFold, FoldsOnlyAsciiLetters) {
    EXPECT_TRUE(ascii_iequals("To Be Filled By O.E.M.", "to be filled by o.e.m."));
    EXPECT_FALSE(ascii_iequals("É", "é"));
    EXPECT_EQ(ascii_lowercase("ÀBC"), "Àbc");
    EXPECT_EQ(ascii_uppercase("21ck"), "21CK");
    EXPECT_TRUE(ascii_icontains("ThinkPad T14 Gen 2", "t14"));
    EXPECT_FALSE(ascii_icontains("T1", "T14"));
    EXPECT_TRUE(ascii_istarts_with("English", "en"));
}

TEST(Numbers, AreLocaleIndependentAndCorrectlyRounded) {
    EXPECT_EQ(format_fixed(1.25, 1), "1.2");  // ties to even on the exact binary value
    EXPECT_EQ(format_fixed(1.35, 1), "1.4");  // 1.35 is slightly above in binary
    EXPECT_EQ(format_fixed(-0.04, 1), "0.0");
    EXPECT_EQ(format_fixed(42.0, 0), "42");
    EXPECT_EQ(format_fixed(1e20, 2), "100000000000000000000.00");
    EXPECT_EQ(format_integer(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808");
    EXPECT_EQ(format_unsigned(18446744073709551615u), "18446744073709551615");
    EXPECT_EQ(format_status_hex(0xC0000BB9u), "0xc0000bb9");
    EXPECT_EQ(format_status_hex(0), "0x00000000");
}

}  // namespace
}  // namespace mirabex::text
