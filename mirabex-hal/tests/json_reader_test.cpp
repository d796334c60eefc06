// The strict record reader: syntax, duplicates, missing fields, kinds, positional form, depth
// and which fault is reported first.
#include "mirabex/hal/json_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace mirabex::hal {
namespace {

// Neither member is optional, so both keys are required; the tests for missing fields and short
// arrays depend on that.
struct Pair {
    std::string name;
    std::uint32_t code = 0;
    friend bool operator==(const Pair&, const Pair&) = default;
};

// One optional member for each scalar kind the tests read. Being optional, they let a case give a
// single key and leave the others out.
struct Kinds {
    std::optional<std::uint8_t> u8;
    std::optional<std::uint32_t> u32;
    std::optional<std::uint64_t> u64;
    std::optional<std::int32_t> i32;
    std::optional<double> f64;
    std::optional<bool> flag;
    std::optional<std::string> text;
};

// Nests Pair both as list elements and as a single value, to test records inside records.
struct Holder {
    std::optional<std::vector<Pair>> list;
    std::optional<Pair> one;
};

// Contains itself through a vector, which may be declared while Node is still incomplete. That
// gives nesting of any depth from one type.
struct Node {
    std::optional<std::vector<Node>> children;
};

}  // namespace

// A specialization must be declared in a namespace enclosing its template, so the unnamed
// namespace is closed before these and reopened after them.
template <>
struct json::RecordShape<Pair> {
    // Error messages quote this text as it stands, as in "expected struct Pair with 2 elements".
    static constexpr std::string_view name = "struct Pair";
    // The order here matters twice: it gives the element order of the positional form, and it
    // decides which missing field is reported first. The array's type is deduced, so the entries
    // for a string and an integer must have the same type.
    static constexpr std::array fields = {json::field<&Pair::name>("name"), json::field<&Pair::code>("code")};
};
template <>
struct json::RecordShape<Kinds> {
    static constexpr std::string_view name = "struct Kinds";
    // The key strings are what the text is matched against, byte for byte; the C++ member names
    // play no part in reading.
    static constexpr std::array fields = {
        json::field<&Kinds::u8>("u8"),   json::field<&Kinds::u32>("u32"),   json::field<&Kinds::u64>("u64"),
        json::field<&Kinds::i32>("i32"), json::field<&Kinds::f64>("f64"),   json::field<&Kinds::flag>("flag"),
        json::field<&Kinds::text>("text"),
    };
};
template <>
struct json::RecordShape<Holder> {
    static constexpr std::string_view name = "struct Holder";
    static constexpr std::array fields = {json::field<&Holder::list>("list"), json::field<&Holder::one>("one")};
};
template <>
struct json::RecordShape<Node> {
    static constexpr std::string_view name = "struct Node";
    static constexpr std::array fields = {json::field<&Node::children>("children")};
};

namespace {

struct ErrorCase {
    std::string text;
    std::string message;  // empty: the text is read
};

// T appears only in the body, so callers must name it. The trace adds the input text to any
// failure in the loop.
template <class T>
void expect_cases(const std::vector<ErrorCase>& cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto result = json::read<T>(c.text);
        // An empty message means success is expected. error() is called only on a failed result,
        // also inside the streamed text of the check.
        if (c.message.empty()) {
            EXPECT_TRUE(result.ok()) << (result.ok() ? "" : result.error());
        } else if (result.ok()) {
            // Accepting a text that should fail gets its own branch, because there is no error to
            // compare.
            ADD_FAILURE() << "read, expected: " << c.message;
        } else {
            EXPECT_EQ(result.error(), c.message);
        }
    }
}

// Columns start at 1 and point at the character that breaks the rule. In `{"name":"a","code":1,}`
// the comma is column 21, but the brace at 22 is what makes it trailing. At the end of the text
// the column is one past the last character: `{"name":"a` has 10 characters and gives 11.
// Surrogate faults point to the backslash that starts the escape, so a high half followed by `\n`
// is still reported at column 7.
TEST(JsonReader, RejectsWhatIsNotStrictJson) {
    // Most faults sit under the unknown key "x", which shows that a skipped value is checked as
    // strictly as one that is stored.
    expect_cases<Pair>({
        {"", "EOF while parsing a value at line 1 column 1"},
        {" \n\t ", "EOF while parsing a value at line 2 column 3"},
        {R"({"name":"a","code":1} )" "\r\n", ""},
        {R"({"name":"a","code":1}{})", "trailing characters at line 1 column 22"},
        {R"({"name":"a","code":1}//)", "trailing characters at line 1 column 22"},
        {R"(/**/{"name":"a","code":1})", "expected value at line 1 column 1"},
        {R"({"name":"a","code":1,})", "trailing comma at line 1 column 22"},
        {R"({"name" "a"})", "expected `:` at line 1 column 9"},
        {R"({name:"a"})", "key must be a string at line 1 column 2"},
        {R"({"name":"a" "code":1})", "expected `,` or `}` at line 1 column 13"},
        {R"({"name":"a)", "EOF while parsing a string at line 1 column 11"},
        {R"({"name":"a")", "EOF while parsing an object at line 1 column 12"},
        {R"({"x":[1,2)", "EOF while parsing a list at line 1 column 10"},
        {R"({"x":[1 2]})", "expected `,` or `]` at line 1 column 9"},
        {R"({"x":[1,]})", "trailing comma at line 1 column 9"},
        {R"({"x":{"a":1,}})", "trailing comma at line 1 column 13"},
        {R"({"x":{1:2}})", "key must be a string at line 1 column 7"},
        {R"({"x":tru})", "expected ident at line 1 column 9"},
        {R"({"x":nul)", "EOF while parsing a value at line 1 column 9"},
        {R"({"x":})", "expected value at line 1 column 6"},
        {R"({"x":'a'})", "expected value at line 1 column 6"},
        {R"({"x":01})", "invalid number at line 1 column 7"},
        {R"({"x":-})", "invalid number at line 1 column 7"},
        {R"({"x":+1})", "expected value at line 1 column 6"},
        {R"({"x":1.})", "invalid number at line 1 column 8"},
        {R"({"x":.5})", "expected value at line 1 column 6"},
        {R"({"x":1e+})", "invalid number at line 1 column 9"},
        {R"({"x":"\q"})", "invalid escape at line 1 column 8"},
        {R"({"x":"\u12G4"})", "invalid escape at line 1 column 11"},
        {R"({"x":"\ud800"})", "invalid unicode code point at line 1 column 7"},
        {R"({"x":"\ud800\n"})", "invalid unicode code point at line 1 column 7"},
        {R"({"x":"\udc00"})", "invalid unicode code point at line 1 column 7"},
        {"{\"x\":\"a\tb\"}", "control character in string at line 1 column 8"},
        {"{\"x\":\"\xff\"}", "invalid unicode code point at line 1 column 7"},
        // The first byte past ASCII already needs a whole sequence.
        {"{\"x\":\"\x80\"}", "invalid unicode code point at line 1 column 7"},
        {"{\"name\":\"\x7f\xc2\x80\",\"code\":1}", ""},
        {"{\"x\":\"\xed\xa0\x80\"}", "invalid unicode code point at line 1 column 7"},
        {"{\"name\":\"a\",\"code\":1}\xc3\xa9", "trailing characters at line 1 column 22"},
        // Every number must fit a double, also in a skipped value.
        {R"({"x":[1e400]})", "number out of range at line 1 column 7"},
        // Well-formed values of unknown keys are skipped whatever they hold.
        {R"({"x":[1,-0,1e-400,{"y":[true,false,null,"\u00e9\ud83d\ude00\"\\\/\b\f\n\r\t"]}],"name":"a","code":1})", ""},
        // Columns count characters, not bytes.
        {"{\"name\":\"\xc3\xa9\",x}", "key must be a string at line 1 column 13"},
        {"{\n  \"name\": \"a\",\n  \"code\": x\n}", "expected value at line 3 column 11"},
    });
}

// The column is that of the second key's opening quote, so the fault is raised before its value is
// read. Equal values do not excuse the repeat: the first case gives "a" twice.
TEST(JsonReader, RefusesAFieldGivenTwice) {
    expect_cases<Pair>({
        {R"({"name":"a","name":"a","code":1})", "duplicate field `name` at line 1 column 13"},
        {R"({"code":1,"name":"a","code":2})", "duplicate field `code` at line 1 column 22"},
        // Only known fields are tracked: an unknown key may repeat.
        {R"({"x":1,"x":2,"name":"a","code":1})", ""},
    });
    // A null counts as giving the field. Looking whether the optional is still empty would miss
    // this case, so seen keys have to be tracked apart from the values.
    expect_cases<Kinds>({{R"({"u8":null,"u8":1})", "duplicate field `u8` at line 1 column 12"}});
}

// Missing fields are known only at the closing brace, and that is the column reported: 2 for `{}`,
// 10 for `{"code":1}`. With both absent, `name` is named because it is declared first.
TEST(JsonReader, SettlesMissingFieldsInDeclaredOrder) {
    expect_cases<Pair>({
        {"{}", "missing field `name` at line 1 column 2"},
        {R"({"code":1})", "missing field `name` at line 1 column 10"},
        {R"({"name":"a"})", "missing field `code` at line 1 column 12"},
        // Keys compare byte for byte: "Name" is unknown, so `name` is missing.
        {R"({"Name":"a","code":1})", "missing field `name` at line 1 column 21"},
    });
    const auto empty = json::read<Kinds>("{}");
    ASSERT_TRUE(empty.ok());
    // A missing optional field is no error and leaves the member empty.
    EXPECT_FALSE(empty->u8 || empty->u32 || empty->u64 || empty->i32 || empty->f64 || empty->flag || empty->text);
}

TEST(JsonReader, ChecksKindsAndRanges) {
    expect_cases<Kinds>({
        {R"({"u8":255})", ""},
        {R"({"u8":256})", "invalid value: integer `256`, expected u8 at line 1 column 7"},
        {R"({"u32":4294967295})", ""},
        {R"({"u32":4294967296})", "invalid value: integer `4294967296`, expected u32 at line 1 column 8"},
        {R"({"u32":-1})", "invalid value: integer `-1`, expected u32 at line 1 column 8"},
        {R"({"u32":4.0})", "invalid type: floating point `4.0`, expected u32 at line 1 column 8"},
        {R"({"u32":1e3})", "invalid type: floating point `1000.0`, expected u32 at line 1 column 8"},
        {R"({"u32":2.8e1})", "invalid type: floating point `28.0`, expected u32 at line 1 column 8"},
        {R"({"u32":-0})", "invalid type: floating point `-0.0`, expected u32 at line 1 column 8"},
        {R"({"u32":"4"})", R"(invalid type: string "4", expected u32 at line 1 column 8)"},
        {R"({"u32":true})", "invalid type: boolean `true`, expected u32 at line 1 column 8"},
        {R"({"u32":[4]})", "invalid type: sequence, expected u32 at line 1 column 8"},
        {R"({"u32":{}})", "invalid type: map, expected u32 at line 1 column 8"},
        {R"({"u64":18446744073709551615})", ""},
        {R"({"u64":18446744073709551616})",
         "invalid type: floating point `18446744073709551616.0`, expected u64 at line 1 column 8"},
        {R"({"i32":-2147483648})", ""},
        {R"({"i32":2147483647})", ""},
        {R"({"i32":2147483648})", "invalid value: integer `2147483648`, expected i32 at line 1 column 8"},
        {R"({"i32":-2147483649})", "invalid value: integer `-2147483649`, expected i32 at line 1 column 8"},
        {R"({"f64":1e400})", "number out of range at line 1 column 8"},
        {R"({"f64":-1e400})", "number out of range at line 1 column 8"},
        {R"({"f64":"1"})", R"(invalid type: string "1", expected f64 at line 1 column 8)"},
        {R"({"flag":1})", "invalid type: integer `1`, expected a boolean at line 1 column 9"},
        {R"({"flag":"true"})", R"(invalid type: string "true", expected a boolean at line 1 column 9)"},
        {R"({"text":5})", "invalid type: integer `5`, expected a string at line 1 column 9"},
        {R"({"text":-1.5})", "invalid type: floating point `-1.5`, expected a string at line 1 column 9"},
        {R"({"text":nil})", "expected ident at line 1 column 10"},
        {R"({"text":NULL})", "expected value at line 1 column 9"},
        // Control characters of a text shown in a message stay escaped: one message, one line.
        {"{\"u8\":\"a\\\"b\\n\\u0001\"}", R"(invalid type: string "a\"b\n\u0001", expected u8 at line 1 column 7)"},
        {"{\"u8\":\"del\x7f\"}", R"(invalid type: string "del\u007f", expected u8 at line 1 column 7)"},
    });
}

TEST(JsonReader, ConvertsNumbersAndDecodesTexts) {
    const auto read = json::read<Kinds>(
        R"({"f64":45,"u64":18446744073709551615,"i32":-5,"text":"a\n\u00e9\ud83d\ude00\/","flag":false})");
    ASSERT_TRUE(read.ok()) << read.error();
    EXPECT_EQ(read->f64, 45.0);
    EXPECT_EQ(read->u64, UINT64_MAX);
    EXPECT_EQ(read->i32, -5);
    EXPECT_EQ(read->text, "a\n\xc3\xa9\xf0\x9f\x98\x80/");
    EXPECT_EQ(read->flag, false);

    struct Real {
        const char* text;
        double value;
    };
    // Values a double cannot hold exactly are rounded to the nearest one. 9007199254740993 is 2^53
    // + 1, halfway between two doubles, and goes to the even one, 2^53. 1e-400 is too small and
    // becomes 0, whereas 1e400 is refused as out of range. An integer below the 64-bit minimum is
    // still fine here, as -2^63.
    for (const Real& r : std::vector<Real>{{"-12.5", -12.5},
                                           {"1e-400", 0.0},
                                           {"-9223372036854775809", -9223372036854775808.0},
                                           {"9007199254740993", 9007199254740992.0},
                                           {"2.2250738585072014E-308", 2.2250738585072014e-308},
                                           {"0.1", 0.1}}) {
        SCOPED_TRACE(r.text);
        const auto k = json::read<Kinds>(std::string(R"({"f64":)") + r.text + "}");
        ASSERT_TRUE(k.ok()) << k.error();
        EXPECT_EQ(k->f64, r.value);
    }
    const auto negative_zero = json::read<Kinds>(R"({"f64":-0.0})");
    ASSERT_TRUE(negative_zero.ok());
    // -0.0 compares equal to 0.0, so only the sign bit shows that the sign was kept.
    EXPECT_TRUE(std::signbit(*negative_zero->f64));
}

// A record may also be an array with its fields in declared order. Too few elements are reported
// at the closing bracket: column 5 for `["a"]`. One too many is reported where it starts: column 8
// for `["a",1,2]`. Null does not stand in for a required string.
TEST(JsonReader, ReadsThePositionalForm) {
    expect_cases<Pair>({
        {R"(["a",1])", ""},
        {R"([ "a" , 1 ])", ""},
        {R"(["a"])", "invalid length 1, expected struct Pair with 2 elements at line 1 column 5"},
        {"[]", "invalid length 0, expected struct Pair with 2 elements at line 1 column 2"},
        {R"(["a",1,2])", "trailing characters at line 1 column 8"},
        {R"(["a",1,])", "trailing comma at line 1 column 8"},
        {R"(["a",])", "trailing comma at line 1 column 6"},
        {R"([null,1])", "invalid type: null, expected a string at line 1 column 2"},
        {R"(["a" 1])", "expected `,` or `]` at line 1 column 6"},
        {R"(["a",1)", "EOF while parsing a list at line 1 column 7"},
        {"5", "invalid type: integer `5`, expected struct Pair at line 1 column 1"},
        {"null", "invalid type: null, expected struct Pair at line 1 column 1"},
    });
    // Checks the stored values, since the cases above look only at success or the message.
    const auto pair = json::read<Pair>(R"(["b",7])");
    ASSERT_TRUE(pair.ok());
    EXPECT_EQ(*pair, (Pair{"b", 7}));
}

// Unlike a record, a list has a single form, so an object in its place is a wrong type. Its
// elements are records and may use either form.
TEST(JsonReader, ReadsListsOnlyAsArrays) {
    expect_cases<Holder>({
        {R"({"list":{"name":"a","code":1}})", "invalid type: map, expected a sequence at line 1 column 9"},
        {R"({"list":"a"})", R"(invalid type: string "a", expected a sequence at line 1 column 9)"},
        {R"({"list":[1]})", "invalid type: integer `1`, expected struct Pair at line 1 column 10"},
        {R"({"list":[,]})", "expected value at line 1 column 10"},
        {R"({"list":[["a",1],])", "trailing comma at line 1 column 18"},
        {R"({"one":nul})", "expected ident at line 1 column 11"},
    });
    // Null leaves the list without a value, while `[]` gives a list that exists and has no
    // elements. Code that tells "not given" from "none" relies on this difference.
    const auto absent = json::read<Holder>(R"({"list":null})");
    const auto empty = json::read<Holder>(R"({"list":[]})");
    // Mixes both record forms in one list to show that the form is chosen for each element on its
    // own.
    const auto two = json::read<Holder>(R"({"list":[{"name":"a","code":1},["b",2]],"one":["c",3]})");
    ASSERT_TRUE(absent.ok() && empty.ok() && two.ok());
    EXPECT_FALSE(absent->list.has_value());
    ASSERT_TRUE(empty->list.has_value());
    EXPECT_TRUE(empty->list->empty());
    EXPECT_EQ(two->list, (std::vector<Pair>{{"a", 1}, {"b", 2}}));
    EXPECT_EQ(two->one, (Pair{"c", 3}));
}

// `levels` nested records and lists, alternating, the innermost an empty list or record.
std::string nested_nodes(int levels) {
    // Each pair adds a record and the list inside it, two levels. The innermost text adds the last
    // one or two: 3 levels are one pair around `{}`, 4 levels are one pair around
    // `{"children":[]}`. `levels` must be at least 1.
    const int pairs = (levels - 1) / 2;
    std::string text;
    for (int i = 0; i < pairs; ++i) text += R"({"children":[)";
    text += levels % 2 == 1 ? "{}" : R"({"children":[]})";
    for (int i = 0; i < pairs; ++i) text += "]}";
    return text;
}

// By default 127 levels are read and the 128th is refused where it opens. For 128 levels there are
// 63 pairs of 13 characters each, 819 in all; the innermost record opens at column 820 and its
// list, the 128th level, at 832.
TEST(JsonReader, LimitsTheNestingOfRecordsAndLists) {
    EXPECT_TRUE(json::read<Node>(nested_nodes(127)).ok());
    const auto deep = json::read<Node>(nested_nodes(128));
    ASSERT_FALSE(deep.ok());
    EXPECT_EQ(deep.error(), "recursion limit exceeded at line 1 column 832");
}

// Drives the reader directly, because the limit is given when it is constructed. Each limit is
// tried at its exact depth and one level beyond, so an error of one in either direction shows up.
TEST(JsonReader, TakesAnotherNestingLimit) {
    for (const int limit : {1, 2, 128}) {
        const std::string deepest = nested_nodes(limit);
        json::Reader within(deepest, limit);
        Node node;
        // finish() runs only if the value was read. The trace prints the reader's own message, as
        // there is no result object here.
        EXPECT_TRUE(json::Kind<Node>::read(within, node) && within.finish()) << limit << ": " << within.error_message();

        const std::string deeper = nested_nodes(limit + 1);
        json::Reader beyond(deeper, limit);
        EXPECT_FALSE(json::Kind<Node>::read(beyond, node)) << limit;
        // Tests only the start of the message, since the column changes with the limit.
        EXPECT_EQ(beyond.error_message().rfind("recursion limit exceeded at line 1 column ", 0), 0u) << limit;
    }
}

// The nesting limit covers only values that are stored: 100,000 levels pass under an unknown key.
// Skipping with one call for each level would risk exhausting the stack at this depth.
TEST(JsonReader, SkipsUnknownValuesOfAnyDepthWithoutRecursion) {
    constexpr int depth = 100'000;
    const std::string arrays = std::string(depth, '[') + std::string(depth, ']');
    std::string objects;
    for (int i = 0; i < depth; ++i) objects += R"({"a":)";
    objects += "1" + std::string(depth, '}');
    for (const std::string& deep : {arrays, objects}) {
        // "code" comes after the deep value, so reading 9 proves that skipping stopped exactly at
        // its end.
        const auto read = json::read<Pair>(R"({"name":"a","x":)" + deep + R"(,"code":9})");
        ASSERT_TRUE(read.ok()) << read.error();
        EXPECT_EQ(*read, (Pair{"a", 9}));
    }
    const auto unclosed = json::read<Pair>(R"({"x":)" + std::string(depth, '['));
    ASSERT_FALSE(unclosed.ok());
    // Five characters come before the 100,000 brackets, so the end of the text is at column
    // 100006.
    EXPECT_EQ(unclosed.error(), "EOF while parsing a list at line 1 column 100006");
}

// Each text holds two faults and the one met first, going left to right, must win. A missing field
// counts as met at the closing brace: after anything inside the object, before anything behind it.
TEST(JsonReader, ReportsTheFirstFaultInTextOrder) {
    expect_cases<Pair>({
        // wrong kind before a later duplicate
        {R"({"name":1,"name":"a"})", "invalid type: integer `1`, expected a string at line 1 column 9"},
        // duplicate before the end of the text
        {R"({"name":"a","name")", "duplicate field `name` at line 1 column 13"},
        // out-of-range value before the missing field
        {R"({"code":4294967296})", "invalid value: integer `4294967296`, expected u32 at line 1 column 9"},
        // syntax inside a skipped value before a missing field
        {R"({"x":[1 2]})", "expected `,` or `]` at line 1 column 9"},
        // missing field before trailing characters
        {R"({"code":1} x)", "missing field `name` at line 1 column 10"},
        // short positional form before trailing characters
        {R"(["a"] x)", "invalid length 1, expected struct Pair with 2 elements at line 1 column 5"},
    });
}

}  // namespace
}  // namespace mirabex::hal
