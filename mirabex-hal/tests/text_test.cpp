#include "mirabex/hal/text.h"

#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <set>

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

// What root's terminal is shown of names others chose: one line, nothing it would act on or
// show as nothing, nothing that reorders it, every byte told apart.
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
        // A backslash is escaped, so that what follows it is never taken for an escape.
        {"back\\slash \\x41", "back\\\\slash \\\\x41"},
        {"new\\nline", "new\\\\nline"},
        {"\\", "\\\\"},
        // What reorders the line or shows as nothing: each end of each range, and the
        // characters beside them, shown as they are.
        {"rapport\u202Efdp.exe", "rapport\\u202efdp.exe"},
        {"\u202A\u202B\u202C\u202D", "\\u202a\\u202b\\u202c\\u202d"},
        {"\u2066a\u2067b\u2068c\u2069", "\\u2066a\\u2067b\\u2068c\\u2069"},
        {"l1\u2028l2\u2029", "l1\\u2028l2\\u2029"},
        {"z\u200Bw\u200Cj\u200Dl\u200Er\u200F", "z\\u200bw\\u200cj\\u200dl\\u200er\\u200f"},
        {"\uFEFFbom", "\\ufeffbom"},
        {"\u200A\u2010\u2027\u202F\u2065\u206A\uFEFE\uFF00", "\u200A\u2010\u2027\u202F\u2065\u206A\uFEFE\uFF00"},
        // Not the escape's text, which is the name's own.
        {"\\u202e", "\\\\u202e"},
    };
    for (const auto& c : cases) EXPECT_EQ(escape_controls(c.input), c.expected) << c.input;
}

// Two different names never show alike, and nothing shown is a byte a terminal would act on, or
// a character it would show as nothing or that reorders the line: over the names made of up to
// three pieces that read alike once shown naively (a backslash and what its escapes are made of,
// the characters they stand for, bytes of their sequences, each on its own), and every byte
// alone and after a lead byte.
TEST(EscapeControls, TellsEveryNameApartAndShowsNothingRaw) {
    const std::string pieces[] = {"\\", "n", "x", "u", "0a", "202e", "e2", "\n", "\u202E", "\u200B", "\xe2", "\x80",
                                  "\xae", "\xff", "\xc2\x9b", "\xc2", "é", "\x1b"};
    std::set<std::string> inputs;
    for (const std::string& a : pieces) {
        inputs.insert(a);
        for (const std::string& b : pieces) {
            inputs.insert(a + b);
            for (const std::string& c : pieces) inputs.insert(a + b + c);
        }
    }
    for (int b = 0; b < 256; ++b) {
        inputs.insert(std::string(1, static_cast<char>(b)));
        inputs.insert("\xc2" + std::string(1, static_cast<char>(b)));
        inputs.insert("\xe2\x80" + std::string(1, static_cast<char>(b)));
    }
    std::map<std::string, std::string> shown_of;
    for (const std::string& input : inputs) {
        const std::string shown = escape_controls(input);
        const auto [first, fresh] = shown_of.emplace(shown, input);
        EXPECT_TRUE(fresh) << "\"" << first->second << "\" and \"" << input << "\" both show as " << shown;
        ASSERT_TRUE(is_valid_utf8(shown)) << input;
        for (std::size_t pos = 0; pos < shown.size();) {
            const char32_t c = next_code_point(shown, pos);
            EXPECT_FALSE(c < 0x20 || (c >= 0x7F && c <= 0x9F)) << input << " shows a control";
            EXPECT_FALSE((c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) ||
                         c == 0x2028 || c == 0x2029 || c == 0xFEFF)
                << input << " shows an invisible or reordering character";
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
