// The notification area's tooltip cut: UTF-16 units counted as the shell counts them, a
// character outside the Basic Multilingual Plane kept or dropped whole.
#include "window/tooltip_text.h"

#include <gtest/gtest.h>

#include <string>

namespace mirabex::ui {
namespace {

TEST(TooltipCut, KeepsTheLongestPrefixThatFitsInUtf16Units) {
    const std::string fire = "\xF0\x9F\x94\xA5";      // U+1F525, two units
    const std::string first_pair = "\xF0\x90\x80\x80";  // U+10000, the first that takes two units
    const std::string last_single = "\xEF\xBF\xBF";     // U+FFFF, the last that takes one
    std::string e_acute_127;
    for (int i = 0; i < 127; ++i) e_acute_127 += "é";
    const struct {
        const char* name;
        std::string text;
        std::size_t max_units;
        std::string kept;
    } cases[] = {
        {"exactly the limit", std::string(127, 'a'), 127, std::string(127, 'a')},
        {"one past the limit", std::string(128, 'a'), 127, std::string(127, 'a')},
        {"a pair that would need units 127 and 128", std::string(126, 'a') + fire, 127, std::string(126, 'a')},
        {"a pair that fits exactly", std::string(125, 'a') + fire + "bc", 127, std::string(125, 'a') + fire},
        {"U+10000 is a pair", std::string(126, 'a') + first_pair, 127, std::string(126, 'a')},
        {"U+FFFF is one unit", std::string(126, 'a') + last_single + "b", 127, std::string(126, 'a') + last_single},
        {"two-byte UTF-8 is one unit", e_acute_127 + "éé", 127, e_acute_127},
        {"another limit", "ab" + fire + "c", 3, "ab"},
        {"no room", "abc", 0, ""},
        {"nothing", "", 127, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(cut_to_utf16_units(c.text, c.max_units), c.kept) << c.name;
    EXPECT_EQ(cut_to_utf16_units(std::string(200, 'x')), std::string(kTooltipMaxUtf16Units, 'x'));
    EXPECT_EQ(kTooltipMaxUtf16Units, 127u);
}

}  // namespace
}  // namespace mirabex::ui
