// The service's answer to every kind of request bytes.
#include <gtest/gtest.h>

#include <vector>

#include "mirabex/hal/keyboard_json.h"
#include "mirabex/hal/text.h"
#include "service/pipe_request.h"

namespace mirabex::cli {
namespace {

using hal::HalError;
using hal::KeyboardSource;
using hal::KeyboardStatus;

// Feeds raw request bytes to the request handler and compares the whole JSON reply, byte for byte,
// with a recorder standing in for the keyboard backlight. The handler cuts the input, checks and
// parses it, picks the operation and only then calls a backlight action, whose result or error
// becomes the reply. The recorder's call list shows whether an action was reached and with which
// level. Later tests cover the size limits: request length, nesting depth, echoed names and the
// one-line reply.
struct FakeBacklight {
    std::vector<std::string> calls;
    // Returned by both actions whatever level was asked, so a successful write of 0 still replies
    // with level 1 of 2. Tests replace it with an error to follow the failure path.
    hal::HalResult<KeyboardStatus> outcome = KeyboardStatus{true, KeyboardSource::ThinkpadPm, 1, 2};

    // Both lambdas hold a pointer to this object, so it must outlive the actions it hands out and
    // must not be moved meanwhile.
    BacklightActions actions() {
        return {[this] {
                    calls.push_back("read");
                    return outcome;
                },
                [this](std::uint8_t level) {
                    calls.push_back("write " + std::to_string(level));
                    return outcome;
                }};
    }
};

// Pastes the reason in unescaped, so callers must pass text already in its JSON form, such as a
// backslash before a quote. The keys must stay in the same order as in the real reply, since the
// comparison is on text.
std::string error_line(const std::string& reason) {
    return R"({"applied":false,"available":false,"known":false,"level":0,"max_level":0,"reason":")" + reason +
           R"(","source":""})";
}

TEST(PipeReplies, CompactWithKeysInAlphabeticalOrder) {
    EXPECT_EQ(status_reply({true, KeyboardSource::LenovoWmi, 2, 2}),
              R"({"applied":true,"available":true,"known":true,"level":2,"max_level":2,"reason":"","source":"lenovo-wmi"})");
    // An unknown level still counts as applied and available: those two flags follow from the
    // operation having succeeded, not from the status's first field.
    EXPECT_EQ(status_reply({false, KeyboardSource::Hid, 0, 1}),
              R"({"applied":true,"available":true,"known":false,"level":0,"max_level":1,"reason":"","source":"hid"})");
    // Quotes, backslashes, line feeds and control bytes are escaped, while é stays as its own
    // UTF-8 bytes.
    EXPECT_EQ(error_reply("a \"b\" \\ \n\x01 é"),
              R"({"applied":false,"available":false,"known":false,"level":0,"max_level":0,"reason":"a \"b\" \\ \n\u0001 é","source":""})");
}

TEST(PipeRequest, OperationsReachTheBacklight) {
    struct Case {
        std::string request;
        std::string call;
    };
    // A level above the maximum is lowered before the action sees it: 7 and 18446744073709551615,
    // the largest 64-bit value, both arrive as 2. When a key is repeated the last one counts, so
    // "x" followed by 1 writes 1. Unknown keys are ignored, and Unicode spaces around the object
    // are trimmed like ASCII ones.
    const std::vector<Case> cases = {
        {"{\"op\":\"keyboard_read\"}\n", "read"},
        {R"({"op":"keyboard_read","level":2})", "read"},
        {R"({"op":"keyboard_write","level":0})", "write 0"},
        {R"({"op":"keyboard_write","level":1})", "write 1"},
        {R"({"op":"keyboard_write","level":7})", "write 2"},
        {R"({"op":"keyboard_write","level":18446744073709551615})", "write 2"},
        {R"({"level":1,"extra":[{"x":null}],"op":"keyboard_write"})", "write 1"},
        {R"({"op":"keyboard_write","level":"x","level":1})", "write 1"},
        {" \t\r\n\xC2\xA0{\"op\":\"keyboard_read\"}\xE2\x80\x83\n", "read"},
    };
    for (const Case& c : cases) {
        // A fresh recorder for each case keeps the calls of earlier requests out of the exact
        // comparison below.
        FakeBacklight backlight;
        EXPECT_EQ(handle_pipe_request(c.request, backlight.actions()),
                  R"({"applied":true,"available":true,"known":true,"level":1,"max_level":2,"reason":"","source":"thinkpad-pm"})")
            << c.request;
        // Comparing the full list also catches an action called twice, which the reply alone would
        // not show.
        EXPECT_EQ(backlight.calls, std::vector<std::string>{c.call}) << c.request;
    }
}

TEST(PipeRequest, RefusedRequestsTouchNothing) {
    struct Case {
        std::string request;
        std::string reason;
    };
    // A level must be written as a plain unsigned integer: -0, 1.0 and 1e0 are refused although
    // their values are whole, and 18446744073709551616 is one past 64 bits. Only top-level keys
    // count, and a repeated key's last value wins even when it is unusable. An op that is not a
    // string gives an empty name. Columns count from 1, and input that ends early is reported one
    // past its last byte after trimming: the 21 bytes of an unclosed keyboard_read object give
    // column 22.
    const std::vector<Case> cases = {
        {R"({"op":"keyboard_write","level":-1})", "niveau manquant"},
        {R"({"op":"keyboard_write","level":-0})", "niveau manquant"},
        {R"({"op":"keyboard_write","level":1.5})", "niveau manquant"},
        {R"({"op":"keyboard_write","level":1.0})", "niveau manquant"},
        {R"({"op":"keyboard_write","level":1e0})", "niveau manquant"},
        {R"({"op":"keyboard_write","level":18446744073709551616})", "niveau manquant"},
        {R"({"op":"keyboard_write","level":"1"})", "niveau manquant"},
        {R"({"op":"keyboard_write","level":true})", "niveau manquant"},
        {R"({"op":"keyboard_write"})", "niveau manquant"},
        {R"({"nested":{"level":1},"op":"keyboard_write"})", "niveau manquant"},
        {R"({"op":"keyboard_write","level":1,"level":null})", "niveau manquant"},
        {R"({"op":"keyboard_read","op":5})", "opération inconnue : "},
        {R"({"op":"Keyboard_Read"})", "opération inconnue : Keyboard_Read"},
        {R"({"op":"a\"b\u0001"})", R"(opération inconnue : a\"b\u0001)"},
        {R"([{"op":"keyboard_read"}])", "opération inconnue : "},
        {R"({})", "opération inconnue : "},
        {R"({"op":5})", "opération inconnue : "},
        {R"({"op":null})", "opération inconnue : "},
        {R"({"nested":{"op":"keyboard_read"}})", "opération inconnue : "},
        {R"("keyboard_read")", "opération inconnue : "},
        {"{\"op\":\"keyboard_read\"}{\"op\":\"keyboard_read\"}", "requête illisible : trailing characters at line 1 column 23"},
        {"", "requête illisible : EOF while parsing a value at line 1 column 1"},
        {"\n \n", "requête illisible : EOF while parsing a value at line 1 column 1"},
        {R"({"op":"keyboard_read")", "requête illisible : EOF while parsing an object at line 1 column 22"},
        {"{\"op\"\n", "requête illisible : EOF while parsing an object at line 1 column 6"},
        {R"({"op":{"level")", "requête illisible : EOF while parsing an object at line 1 column 15"},
        {R"({"op":)", "requête illisible : EOF while parsing a value at line 1 column 7"},
        {"{\"op\":\n\"keyboard_read\",}", "requête illisible : trailing comma at line 2 column 17"},
        {R"({"op" "keyboard_read"})", "requête illisible : expected `:` at line 1 column 7"},
        {R"({op:"keyboard_read"})", "requête illisible : key must be a string at line 1 column 2"},
        {R"({"op":tru})", "requête illisible : expected ident at line 1 column 10"},
        {R"({"op":"keyboard_read",/*c*/})", "requête illisible : key must be a string at line 1 column 23"},
        {"{\"op\":\"a\tb\"}", "requête illisible : control character in string at line 1 column 9"},
        {R"({"op":"\ud800"})", "requête illisible : invalid unicode code point at line 1 column 8"},
        {R"({"op":"\x"})", "requête illisible : invalid escape at line 1 column 9"},
        {R"({"op":01})", "requête illisible : invalid number at line 1 column 8"},
        // A list left open, wherever it ends, is named as the library's reader names it.
        {R"([1,2)", "requête illisible : EOF while parsing a list at line 1 column 5"},
        {"[", "requête illisible : EOF while parsing a list at line 1 column 2"},
        {"[1,", "requête illisible : EOF while parsing a list at line 1 column 4"},
        {R"({"a":[)", "requête illisible : EOF while parsing a list at line 1 column 7"},
        {"[[", "requête illisible : EOF while parsing a list at line 1 column 3"},
        {R"({"op":"keyboard_write","level":1e400})", "requête illisible : number out of range at line 1 column 32"},
        {"\xff{}", "requête non UTF-8"},
        {"{\"op\":\"\xC3(\"}", "requête non UTF-8"},
    };
    for (const Case& c : cases) {
        FakeBacklight backlight;
        EXPECT_EQ(handle_pipe_request(c.request, backlight.actions()), error_line(c.reason)) << c.request;
        // The reply alone could hide a write made before the refusal, so the absence of calls is
        // checked separately.
        EXPECT_TRUE(backlight.calls.empty()) << c.request;
    }
}

TEST(PipeRequest, NestingIsLimitedTo128Levels) {
    FakeBacklight backlight;
    // The outer object is one level and the 127 lists make 128, the deepest accepted. Getting the
    // unknown operation reply proves that parsing finished.
    const std::string deepest_allowed = "{\"op\":\"x\",\"a\":" + std::string(127, '[') + std::string(127, ']') + "}";
    EXPECT_EQ(handle_pipe_request(deepest_allowed, backlight.actions()), error_line("opération inconnue : x"));
    // The error falls on the 129th opening bracket, hence column 129, before any closing bracket
    // is read.
    const std::string too_deep = std::string(129, '[') + std::string(129, ']');
    EXPECT_EQ(handle_pipe_request(too_deep, backlight.actions()),
              error_line("requête illisible : recursion limit exceeded at line 1 column 129"));
    std::string objects;
    // Objects count towards the same limit as lists. Each opening piece is 5 bytes, so the 129th
    // brace stands at column 128 × 5 + 1 = 641.
    for (int i = 0; i < 129; ++i) objects += "{\"a\":";
    EXPECT_EQ(handle_pipe_request(objects + "1" + std::string(129, '}'), backlight.actions()),
              error_line("requête illisible : recursion limit exceeded at line 1 column 641"));
}

TEST(PipeRequest, LibraryErrorsBecomeTheReason) {
    FakeBacklight backlight;
    // The kind of error supplies the French prefix and the message follows it. The read and write
    // paths are each tried with a different kind.
    backlight.outcome = hal::unavailable("aucune interface de rétroéclairage clavier détectée");
    EXPECT_EQ(handle_pipe_request(R"({"op":"keyboard_read"})", backlight.actions()),
              error_line("ressource non disponible : aucune interface de rétroéclairage clavier détectée"));
    backlight.outcome = hal::denied("x");
    EXPECT_EQ(handle_pipe_request(R"({"op":"keyboard_write","level":2})", backlight.actions()),
              error_line("accès refusé : x"));
}

TEST(PipeRequest, LongRequestsAreCutAndRepliesStayWithinOneRead) {
    FakeBacklight backlight;
    // The object is 22 bytes long and only spaces lie beyond the 4096-byte cut, so what remains
    // still parses once trimmed.
    const std::string padded = R"({"op":"keyboard_read"})" + std::string(5000, ' ');
    EXPECT_NE(handle_pipe_request(padded, backlight.actions()).find("\"applied\":true"), std::string::npos);
    EXPECT_EQ(backlight.calls, std::vector<std::string>{"read"});

    // Here the cut falls inside the string: 7 bytes of opening and 4089 of the name are kept, so
    // the end is reported at column 4097. The byte 0x7f is used because JSON accepts it unescaped,
    // so no control character error comes first.
    const std::string long_op = R"({"op":")" + std::string(5000, '\x7f') + R"("})";
    EXPECT_EQ(handle_pipe_request(long_op, backlight.actions()),
              error_line("requête illisible : EOF while parsing a string at line 1 column 4097"));

    // At 3009 bytes this request is under the input cut, so the shortening seen in the reply comes
    // from the 256-byte limit on the echoed name alone.
    const std::string long_name = R"({"op":")" + std::string(3000, 'e') + R"("})";
    const std::string reply = handle_pipe_request(long_name, backlight.actions());
    EXPECT_LT(reply.size(), 4095u);
    EXPECT_EQ(reply, error_line("opération inconnue : " + std::string(256, 'e') + "…"));
}

// An unknown operation's name comes back whole up to 256 bytes; a longer one is cut on a
// character boundary, so that the reply stays UTF-8.
TEST(PipeRequest, AnEchoedNameIsCutAtItsLimitOnACharacterBoundary) {
    // The limit counts bytes, not characters, and excludes the ellipsis. With 255 letters, é would
    // take bytes 256 and 257 and is dropped whole; with 254 it ends exactly at 256 and is kept.
    const struct {
        const char* name;
        std::string op, echoed;
    } cases[] = {
        {"exactly the limit", std::string(256, 'e'), std::string(256, 'e')},
        {"one byte over", std::string(257, 'e'), std::string(256, 'e') + "…"},
        {"a two-byte character across the limit", std::string(255, 'e') + "é", std::string(255, 'e') + "…"},
        {"a two-byte character ending at the limit", std::string(254, 'e') + "éx", std::string(254, 'e') + "é…"},
        {"a four-byte character across the limit", std::string(254, 'e') + "\xF0\x9F\x94\x86",
         std::string(254, 'e') + "…"},
    };
    for (const auto& c : cases) {
        FakeBacklight backlight;
        const std::string reply = handle_pipe_request(R"({"op":")" + c.op + R"("})", backlight.actions());
        EXPECT_EQ(reply, error_line("opération inconnue : " + c.echoed)) << c.name;
        EXPECT_TRUE(text::is_valid_utf8(reply)) << c.name;
    }
}

// A reason of any length (the backlight script's own, passed on) still leaves a reply that the
// client reads whole in its one 4096-byte line: it is cut on a character boundary, after
// escaping, and marked with an ellipsis.
TEST(PipeReplies, ALongReasonIsCutToFitTheClientsLine) {
    // What must follow the cut reason: the cut may shorten only the reason, never the closing
    // quote, the source key or the brace.
    const std::string suffix = "\",\"source\":\"\"}";
    struct Case {
        const char* name;
        std::string reason;
        bool fills_the_line = false;  // every piece is one byte: the cut line is exactly the limit
    };
    // Each reason is too long once escaped, even where its raw size would fit: 2000 control bytes
    // become 12000 as six-byte escapes, and 3000 quotes become 6000.
    const std::vector<Case> cases = {
        {"ASCII", std::string(5000, 'a'), true},
        {"two-byte characters", [] {
             std::string text;
             for (int i = 0; i < 3000; ++i) text += "é";
             return text;
         }()},
        {"four-byte characters", [] {
             std::string text;
             for (int i = 0; i < 1500; ++i) text += "\xF0\x9F\x94\x86";
             return text;
         }()},
        {"escaped controls", std::string(2000, '\x01')},
        {"quotes", std::string(3000, '"')},
    };
    for (const Case& c : cases) {
        const std::string line = error_reply(c.reason) + "\n";
        EXPECT_LE(line.size(), 4096u) << c.name;
        // Characters and escapes are kept or dropped whole, and the longest piece here is a
        // six-byte escape, so a few bytes may stay unused.
        EXPECT_GE(line.size(), 4096u - 6) << c.name << ": cut no shorter than needed";
        if (c.fills_the_line) {
            EXPECT_EQ(line.size(), 4096u) << c.name;
        }
        EXPECT_TRUE(text::is_valid_utf8(line)) << c.name;
        // Guards the unsigned subtractions below, which would wrap on a short line and make substr
        // throw instead of reporting a failed case.
        ASSERT_GT(line.size(), suffix.size() + 4) << c.name;
        EXPECT_EQ(line.substr(line.size() - suffix.size() - 1), suffix + "\n") << c.name;
        // Steps back over the line feed, the suffix and the three bytes of the ellipsis, which
        // must directly precede the closing quote.
        EXPECT_EQ(line.substr(line.size() - suffix.size() - 4, 3), "…") << c.name;
        // Whole escapes only: the reply reads back as JSON with the reason's beginning.
        FakeBacklight backlight;
        // Sends the same reason through the request path, where the error prefix takes part of the
        // room and moves the cut.
        backlight.outcome = hal::unavailable(c.reason);
        const std::string served = handle_pipe_request(R"({"op":"keyboard_read"})", backlight.actions()) + "\n";
        EXPECT_LE(served.size(), 4096u) << c.name;
        auto read = hal::interpret_keyboard_reply(served, "read");
        ASSERT_FALSE(read.ok()) << c.name;
        // 64 bytes is a multiple of the one, two and four-byte characters used, so the expected
        // beginning never splits one.
        EXPECT_EQ(read.error().message.rfind("ressource non disponible : " + c.reason.substr(0, 64), 0), 0u)
            << c.name << ": " << read.error().message.substr(0, 100);
    }
    // What fits is left whole.
    const std::string fits(4096 - error_reply("").size() - 1, 'a');
    EXPECT_EQ(error_reply(fits), error_line(fits));
}

}  // namespace
}  // namespace mirabex::cli
