// The backlight reply: its reader and how a reply becomes the backlight state.
#include "mirabex/hal/keyboard_json.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mirabex::hal {
namespace {

// Expected values are in declared order: available, known, level, max_level, source, applied,
// reason. An object may give its keys in any order, and the unknown "verified" is skipped with all
// it holds. An array must follow the declared order. The reason may be left out in both forms and
// is then empty.
TEST(KeyboardJsonReader, ReadsTheObjectAndArrayForms) {
    struct Case {
        std::string text;
        KeyboardJson expected;
    };
    const std::vector<Case> cases = {
        {R"({"available":true,"known":true,"level":1,"max_level":2,"source":"hid","applied":false})",
         {true, true, 1, 2, "hid", false, ""}},
        {R"({"reason":"x","applied":true,"source":"framework","max_level":255,"level":0,"known":false,"available":false,"verified":{"a":[1,{}]}})",
         {false, false, 0, 255, "framework", true, "x"}},
        {R"([true,false,2,2,"thinkpad-pm",true])", {true, false, 2, 2, "thinkpad-pm", true, ""}},
        {R"([true,false,2,2,"thinkpad-pm",true,"pas de pilote"])", {true, false, 2, 2, "thinkpad-pm", true, "pas de pilote"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto read = read_keyboard_json(c.text);
        ASSERT_TRUE(read.ok()) << read.error();
        EXPECT_EQ(*read, c.expected);
    }
}

TEST(KeyboardJsonReader, RefusesMalformedReplies) {
    // Lacks only "level". With the opening brace it takes 74 characters, so a level added at the
    // end has its key at column 76 and its value at 84, and without one the closing brace is at
    // 75.
    const std::string base = R"("available":true,"known":true,"max_level":2,"source":"hid","applied":true)";
    // Leaving out the reason is allowed, but null is not: it is a value of the wrong type. An
    // array of five elements lacks "applied", which is required; the message still counts all
    // seven fields.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"{" + base + R"(,"level":256})", "invalid value: integer `256`, expected u8 at line 1 column 84"},
        // The most negative 64-bit integer is still an integer, one below it only a float.
        {"{" + base + R"(,"level":-9223372036854775808})",
         "invalid value: integer `-9223372036854775808`, expected u8 at line 1 column 84"},
        {"{" + base + R"(,"level":-9223372036854775809})",
         "invalid type: floating point `-9223372036854775808.0`, expected u8 at line 1 column 84"},
        {"{" + base + R"(,"level":1.0})", "invalid type: floating point `1.0`, expected u8 at line 1 column 84"},
        {"{" + base + R"(,"level":1,"reason":null})",
         "invalid type: null, expected a string at line 1 column 95"},
        {"{" + base + R"(,"level":1,"level":1})", "duplicate field `level` at line 1 column 86"},
        {"{" + base + "}", "missing field `level` at line 1 column 75"},
        {R"({"available":1})", "invalid type: integer `1`, expected a boolean at line 1 column 14"},
        {R"([true,true,1,2,"hid"])",
         "invalid length 5, expected struct KeyboardJson with 7 elements at line 1 column 21"},
        {R"([true,true,1,2,"hid",true,"",0])", "trailing characters at line 1 column 30"},
        {R"([true,true,1,2,"hid",true,null])", "invalid type: null, expected a string at line 1 column 27"},
        {"\"hid\"", R"(invalid type: string "hid", expected struct KeyboardJson at line 1 column 1)"},
    };
    // The message is compared in full, so a change in wording or column fails here.
    for (const auto& [text, message] : cases) {
        SCOPED_TRACE(text);
        const auto read = read_keyboard_json(text);
        ASSERT_FALSE(read.ok());
        EXPECT_EQ(read.error(), message);
    }
}

// Writes the object form with "known" fixed to true. Source and reason are inserted without
// escaping, so they must not contain quotes, backslashes or control characters.
std::string reply(bool available, int level, int max_level, std::string_view source, bool applied,
                  std::string_view reason = {}) {
    std::string text = std::string(R"({"available":)") + (available ? "true" : "false") +
                       R"(,"known":true,"level":)" + std::to_string(level) + R"(,"max_level":)" +
                       std::to_string(max_level) + R"(,"source":")" + std::string(source) + R"(","applied":)" +
                       (applied ? "true" : "false");
    // An empty reason leaves the key out altogether, which gives the cases that expect a default
    // message.
    if (!reason.empty()) text += R"(,"reason":")" + std::string(reason) + "\"";
    return text + "}";
}

// An interface that is not available decides first, whatever "applied" says. "applied" matters
// only for a write, where false turns the reply into an error. In both cases the reply's own
// reason is used, or a default text if it is empty. The maximum is also kept at 1 or more: level 2
// with maximum 0 becomes 1 of 1. A source must match exactly, so "HID" is unknown.
TEST(InterpretKeyboardReply, GivesTheStateOrTheReason) {
    struct Case {
        std::string text;
        std::string mode;
        HalResult<KeyboardStatus> expected;
    };
    const std::vector<Case> cases = {
        // the level is limited to the interface's maximum, which is itself at most 2
        {reply(true, 5, 9, "hid", false), "read", KeyboardStatus{true, KeyboardSource::Hid, 2, 2}},
        {reply(true, 5, 9, "hid", false), "write", unavailable("la commande de rétroéclairage n'a pas été appliquée")},
        {reply(true, 5, 9, "hid", false, "refusé"), "write", unavailable("refusé")},
        // anything but the exact "write" reads
        {reply(true, 1, 2, "hid", false), "Write", KeyboardStatus{true, KeyboardSource::Hid, 1, 2}},
        {reply(true, 2, 0, "lenovo-wmi", true), "write", KeyboardStatus{true, KeyboardSource::LenovoWmi, 1, 1}},
        {reply(true, 0, 1, "thinkpad-pm", true), "read", KeyboardStatus{true, KeyboardSource::ThinkpadPm, 0, 1}},
        {reply(true, 1, 2, "framework", true), "write", KeyboardStatus{true, KeyboardSource::Framework, 1, 2}},
        {reply(false, 0, 0, "hid", false, "service arrêté"), "read", unavailable("service arrêté")},
        {reply(false, 0, 0, "hid", true, "service arrêté"), "write", unavailable("service arrêté")},
        {reply(false, 0, 0, "hid", true), "read", unavailable("aucune interface de rétroéclairage clavier détectée")},
        // a reason of spaces is not empty
        {reply(false, 0, 0, "hid", true, " "), "read", unavailable(" ")},
        {reply(true, 1, 2, "HID", true), "read", invalid("source de rétroéclairage inconnue : HID")},
        {reply(true, 1, 2, "", true), "read", invalid("source de rétroéclairage inconnue : ")},
        // white space around the reply is dropped, Unicode White_Space included
        {"\r\n " + reply(true, 1, 2, "hid", true) + "\n\xc2\xa0", "read", KeyboardStatus{true, KeyboardSource::Hid, 1, 2}},
        {reply(true, 1, 2, "hid", true) + " {}", "read",
         invalid("réponse de rétroéclairage illisible : trailing characters at line 1 column 87")},
        {"", "read", invalid("réponse de rétroéclairage illisible : EOF while parsing a value at line 1 column 1")},
        {R"({"known":false,"level":0,"max_level":1,"source":"hid","applied":false})", "read",
         invalid("réponse de rétroéclairage illisible : missing field `available` at line 1 column 70")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode + " " + c.text);
        const auto got = interpret_keyboard_reply(c.text, c.mode);
        // Stops the test on a mismatch, because the lines below take the value or the error, and
        // only one of them exists.
        ASSERT_EQ(got.ok(), c.expected.ok()) << (got.ok() ? "ok" : got.error().message);
        if (got.ok()) {
            EXPECT_EQ(*got, *c.expected);
        } else {
            // The kind is checked apart from the text: "unavailable" is a readable reply that
            // reports no usable backlight or a failed write, "invalid" is a reply that could not
            // be understood.
            EXPECT_EQ(got.error().kind, c.expected.error().kind);
            EXPECT_EQ(got.error().message, c.expected.error().message);
        }
    }
}

TEST(InterpretKeyboardReply, RefusesAReplyCutAtTheBufferSize) {
    // The pipe reply is read into 4096 bytes: a longer reason leaves the value unfinished.
    const std::string whole = reply(true, 1, 2, "hid", true, std::string(5000, 'r'));
    // The text before the reason's characters takes 95 bytes, so the cut falls after 4001 of the
    // 5000 letters. The string never closes and the end is reported at column 4097, one past the
    // last byte kept. The view copies nothing, so `whole` has to stay alive during the call.
    const auto cut = interpret_keyboard_reply(std::string_view(whole).substr(0, 4096), "read");
    ASSERT_FALSE(cut.ok());
    EXPECT_EQ(cut.error().kind, HalErrorKind::Invalid);
    EXPECT_EQ(cut.error().message,
              "réponse de rétroéclairage illisible : EOF while parsing a string at line 1 column 4097");
}

}  // namespace
}  // namespace mirabex::hal
