/*
 * Checks read_machine_profile, which turns TOML text into a profile or an error string, without
 * touching any file. Most tests are tables of texts paired with a fragment of the expected
 * message, run through expect_reading; the texts are built from a valid header, to which a
 * capability entry can be added. The other tests inspect the values read, the exact layout of an
 * error with its quoted line and caret, and the handling of non-ASCII text. The tables also fix
 * which fault is reported when a text has several, so changing the order of checks in the reader
 * can break them.
 */
#include <gtest/gtest.h>

#include "mirabex/hal/profile.h"
#include "mirabex/hal/text.h"

namespace mirabex::hal {
namespace {

// Five lines that read successfully on their own. The matches table is written inline so that the
// root table stays open: a key appended after it is still a top-level key, which it would not be
// after a [matches] header.
const std::string header =
    "schema_version = 1\nid = \"p\"\ndisplay_name = \"\"\nscope = \"model\"\nmatches = { mtm = [\"20XW\"] }\n";

// A profile whose only capability is `entry` (the body of a [[capabilities]] table).
std::string with_capability(std::string_view entry) { return header + "[[capabilities]]\n" + std::string(entry); }

std::string capability(std::string_view access, std::string_view rest = "") {
    return "id = \"c\"\nlabel = \"C\"\naccess = " + std::string(access) +
           "\nconfidence = \"documented\"\nsources = [\"s\"]\n" + std::string(rest);
}

struct Case {
    std::string text;
    std::string fault;  // part of the reader's message; empty when the text reads
};

// An assertion that stops here leaves only this helper: the remaining cases of the table are
// skipped, but the calling test goes on. The input is printed with a failure because the line
// reported is the same for the whole table.
void expect_reading(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        auto read = read_machine_profile(c.text);
        if (c.fault.empty()) {
            EXPECT_TRUE(read) << c.text << "\n" << (read ? "" : read.error());
        } else {
            ASSERT_FALSE(read) << c.text;
            // Only a fragment is compared, so a case does not depend on the position and quoted
            // line that surround the message.
            EXPECT_NE(read.error().find(c.fault), std::string::npos) << c.text << "\n--- got:\n" << read.error();
        }
    }
}

// The first three cases show that absent keys are reported one at a time, in field order: the
// third text lacks both display_name and matches, and only display_name is named.
TEST(ReadMachineProfile, TopLevelAndMatches) {
    // The reader judges shape, not meaning: schema version 2, a blank id and an empty matches
    // table all read. The version must fit 32 unsigned bits, so 4294967295 passes and 4294967296
    // does not. Texts with a [matches] header keep it last, since keys written after it would
    // belong to that table. Two alternative forms are accepted too: an enum as a one-entry table,
    // and a struct as a list of its fields in order. A TOML date is described as a map.
    expect_reading({
        {"", "missing field `schema_version`"},
        {"schema_version = 1\n", "missing field `id`"},
        {"schema_version = 1\nid = \"p\"\nscope = \"model\"\n", "missing field `display_name`"},
        {header, ""},
        {header + "capabilities = []\n", ""},
        {"schema_version = 2\nid = \" \"\ndisplay_name = \"\"\nscope = \"family\"\n[matches]\n", ""},
        {"schema_version = 4294967295\nid = \"p\"\ndisplay_name = \"\"\nscope = \"model\"\n[matches]\n", ""},
        {"schema_version = 4294967296\nid = \"p\"\ndisplay_name = \"\"\nscope = \"model\"\n[matches]\n",
         "invalid value: integer `4294967296`, expected u32"},
        {"schema_version = -1\nid = \"p\"\ndisplay_name = \"\"\nscope = \"model\"\n[matches]\n",
         "invalid value: integer `-1`, expected u32"},
        {"schema_version = \"1\"\nid = \"p\"\ndisplay_name = \"\"\nscope = \"model\"\n[matches]\n",
         "invalid type: string \"1\", expected u32"},
        {"schema_version = 1.0\nid = \"p\"\ndisplay_name = \"\"\nscope = \"model\"\n[matches]\n",
         "invalid type: floating point `1.0`, expected u32"},
        {"schema_version = 1\nid = 5\ndisplay_name = \"\"\nscope = \"model\"\n[matches]\n",
         "invalid type: integer `5`, expected a string"},
        {"schema_version = 1\nid = \"p\"\ndisplay_name = \"\"\nscope = \"Model\"\n[matches]\n",
         "unknown variant `Model`, expected `model` or `family`"},
        {"schema_version = 1\nid = \"p\"\ndisplay_name = \"\"\nscope = 1\n[matches]\n", "wanted string or table"},
        {"schema_version = 1\nid = \"p\"\ndisplay_name = \"\"\nscope = [\"model\"]\n[matches]\n", "wanted string or table"},
        {"schema_version = 1\nid = \"p\"\ndisplay_name = \"\"\nscope = { family = {} }\n[matches]\n", ""},
        {"schema_version = 1\nid = \"p\"\ndisplay_name = \"\"\nscope = { family = 1 }\n[matches]\n",
         "expected table, found integer"},
        {"schema_version = 1\nid = \"p\"\ndisplay_name = \"\"\nscope = \"model\"\nnotes = \"x\"\n[matches]\n",
         "unknown field `notes`, expected one of `schema_version`, `id`, `display_name`, `scope`, `matches`, "
         "`capabilities`"},
        {"schema_version = 1\nid = \"p\"\ndisplay_name = \"\"\nscope = \"model\"\n[matches]\nmtms = [\"20XW\"]\n",
         "unknown field `mtms`, expected `mtm` or `version_contains`"},
        {"schema_version = 1\nid = \"p\"\ndisplay_name = \"\"\nscope = \"model\"\n[matches]\nmtm = \"20XW\"\n",
         "invalid type: string \"20XW\", expected a sequence"},
        {"schema_version = 1\nid = \"p\"\ndisplay_name = \"\"\nscope = \"model\"\nmatches = \"20XW\"\n",
         "invalid type: string \"20XW\", expected struct Matches"},
        {"schema_version = 1\nid = \"p\"\ndisplay_name = \"\"\nscope = \"model\"\nmatches = [[\"20XW\"]]\n", ""},
        {"schema_version = 1\nid = \"p\"\ndisplay_name = \"\"\nscope = \"model\"\nid = \"q\"\n[matches]\n", "redefine"},
        {"schema_version = 1\nid = \"p\"\ndisplay_name = \"\"\nscope = \"model\"\ncapabilities = 3\n[matches]\n",
         "invalid type: integer `3`, expected a sequence"},
        {"schema_version = 1\nid = \"p\"\ndisplay_name = \"\"\nscope = \"model\"\nmatches = 1979-05-27\n",
         "invalid type: map, expected struct Matches"},
    });
}

// Values must come back untouched, with no trimming, case change or removal of empty entries. The
// keys are also shuffled and several structures use their list form, so neither the order of keys
// nor the form chosen may affect the result.
TEST(ReadMachineProfile, KeepsValuesAsWritten) {
    auto read = read_machine_profile(
        "schema_version = 1\nid = \" p \"\ndisplay_name = \"\"\nscope = \"family\"\n"
        "matches = [[\"20xw\"], [\"X1 \\\"Carbon\\\"\"], [\"ignored\"]]\n"
        "[[capabilities]]\nnotes = 'n'\nsources = [\"a\", \"\"]\nbounds = [-9223372036854775808, 7]\n"
        "access = { method = \"wmi\", property = \"P\", class = \"C\" }\nlabel = \"L\"\nid = \"fan\"\n"
        "confidence = { validated = [] }\nvalidated_on = \"2024-01-02 sur T14\"\n");
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(read->id, " p ");
    EXPECT_EQ(read->scope, ProfileScope::family);
    // The list form is positional: the first element is mtm, the second version_contains, and the
    // third is dropped without an error. The lower case of 20xw survives reading.
    EXPECT_EQ(read->matches.mtm, std::vector<std::string>{"20xw"});
    EXPECT_EQ(read->matches.version_contains, std::vector<std::string>{"X1 \"Carbon\""});
    // Must stop the test on a mismatch, because the next line indexes the first capability.
    ASSERT_EQ(read->capabilities.size(), 1u);
    const Capability& c = read->capabilities[0];
    EXPECT_EQ(c.id, "fan");
    // The text gives property before class, and the expected value takes class first, so the
    // fields are matched by name.
    EXPECT_EQ(c.access, (Access{Access::Wmi{"C", "P"}}));
    // Written as a table whose value is an empty list, which counts as a variant without content.
    EXPECT_EQ(c.confidence, Confidence::validated);
    EXPECT_EQ(c.sources, (std::vector<std::string>{"a", ""}));
    EXPECT_EQ(c.validated_on, "2024-01-02 sur T14");
    // The minimum is the lowest 64-bit integer, whose digits without the sign would overflow a
    // signed 64-bit value. A parser that read the digits first and negated afterwards would fail
    // here.
    EXPECT_EQ(c.bounds, (Bounds{INT64_MIN, 7}));
    EXPECT_EQ(c.notes, "n");
}

// An access is a table holding a method key, or a list whose first element is the method and whose
// others are its fields in order.
TEST(ReadMachineProfile, AccessMethods) {
    // Limits follow the field: an msr address fits 32 bits, an ec offset 8 bits, so 255 reads and
    // 256 does not. Lengths in list errors leave out the method: ["msr", 1, 2] is reported as
    // length 2 where 1 was expected. The two forms differ for platform_profile, which ignores
    // extra keys in a table but refuses extra elements in a list. An unknown key is reported
    // before a missing one, as when msr is given offset in place of address.
    expect_reading({
        {with_capability(capability("{ method = \"msr\", address = 4294967295 }")), ""},
        {with_capability(capability("{ method = \"msr\", address = 0x1B1 }")), ""},
        {with_capability(capability("{ method = \"msr\", address = 4294967296 }")),
         "invalid value: integer `4294967296`, expected u32"},
        {with_capability(capability("{ method = \"msr\", address = -1 }")), "invalid value: integer `-1`, expected u32"},
        {with_capability(capability("{ method = \"msr\", address = \"16\" }")),
         "invalid type: string \"16\", expected u32"},
        {with_capability(capability("{ method = \"msr\", offset = 1 }")), "unknown field `offset`, expected `address`"},
        {with_capability(capability("{ method = \"msr\" }")), "missing field `address`"},
        {with_capability(capability("{ method = \"ec\", offset = 255 }")), ""},
        {with_capability(capability("{ method = \"ec\", offset = 256 }")), "invalid value: integer `256`, expected u8"},
        {with_capability(capability("{ method = \"wmi\", class = \"C\" }")), "missing field `property`"},
        {with_capability(capability("{ method = \"wmi\" }")), "missing field `class`"},
        {with_capability(capability("{ method = \"wmi\", class = 1, property = \"P\" }")),
         "invalid type: integer `1`, expected a string"},
        {with_capability(capability("{ method = \"acpi\", path = \"\\\\_SB.X\" }")), ""},
        {with_capability(capability("{ method = \"platform_profile\", anything = [1, { x = 2 }] }")), ""},
        {with_capability(capability("{ method = \"MSR\", address = 1 }")),
         "unknown variant `MSR`, expected one of `msr`, `ec`, `wmi`, `acpi`, `platform_profile`"},
        {with_capability(capability("{ address = 1 }")), "missing field `method`"},
        // The method is judged before the other keys, whatever their names.
        {with_capability(capability("{ address = \"x\", method = 3 }")),
         "invalid type: integer `3`, expected variant identifier"},
        {with_capability(capability("\"msr\"")), "invalid type: string \"msr\", expected internally tagged enum Access"},
        {with_capability(capability("true")), "invalid type: boolean `true`, expected internally tagged enum Access"},
        {with_capability(capability("1979-05-27T07:32:00Z")), "missing field `method`"},
        {with_capability(capability("[\"msr\", 16]")), ""},
        {with_capability(capability("[\"wmi\", \"C\", \"P\"]")), ""},
        {with_capability(capability("[\"platform_profile\"]")), ""},
        {with_capability(capability("[]")), "missing field `method`"},
        {with_capability(capability("[\"msr\"]")), "invalid length 0, expected struct variant Access::Msr with 1 element"},
        {with_capability(capability("[\"wmi\", \"C\"]")),
         "invalid length 1, expected struct variant Access::Wmi with 2 elements"},
        {with_capability(capability("[\"msr\", 1, 2]")), "invalid length 2, expected 1 element in sequence"},
        {with_capability(capability("[\"platform_profile\", 1]")), "invalid length 1, expected 0 elements in sequence"},
    });
}

// Covers the fields around the access: which are required, which forms are accepted, and which of
// several faults is reported.
TEST(ReadMachineProfile, CapabilityEntries) {
    // A complete entry that ends inside its own table, so a line appended to it becomes one more
    // key of the same capability.
    const std::string all = capability("{ method = \"ec\", offset = 1 }");
    // Bounds with min 5 and max 4 read, because their order is not checked here. A date must be a
    // quoted string; a bare TOML date is refused. In list form the first five fields are required
    // and the last three optional: five elements read, four do not, and the ninth element of the
    // longer example is ignored. A variant written as a table must have exactly one key with empty
    // content.
    expect_reading({
        {with_capability(all), ""},
        {with_capability(all + "validated_on = \"2024-05-01\"\nbounds = { min = 5, max = 4 }\nnotes = \"\"\n"), ""},
        {with_capability(all + "validated_on = 2024-05-01\n"), "invalid type: map, expected a string"},
        {with_capability(all + "note = \"x\"\n"),
         "unknown field `note`, expected one of `id`, `label`, `access`, `confidence`, `sources`, `validated_on`, "
         "`bounds`, `notes`"},
        {with_capability("id = \"c\"\naccess = { method = \"ec\", offset = 1 }\nconfidence = \"assumed\"\n"),
         "missing field `label`"},
        // Keys are visited in byte order: `access` comes before `notes`.
        {with_capability("notes = 1\n" + capability("{ method = \"ec\", offset = 999 }")),
         "invalid value: integer `999`, expected u8"},
        {with_capability(capability("{ method = \"ec\", offset = 1 }").replace(
             0, 0, "confidence_ = 1\n")),
         "unknown field `confidence_`"},
        {with_capability("id = \"c\"\nlabel = \"C\"\naccess = { method = \"ec\", offset = 1 }\nconfidence = "
                         "\"Documented\"\nsources = [\"s\"]\n"),
         "unknown variant `Documented`, expected one of `validated`, `documented`, `assumed`"},
        {with_capability("id = \"c\"\nlabel = \"C\"\naccess = { method = \"ec\", offset = 1 }\nconfidence = 1\n"
                         "sources = [\"s\"]\n"),
         "wanted string or table"},
        {with_capability("id = \"c\"\nlabel = \"C\"\naccess = { method = \"ec\", offset = 1 }\nconfidence = "
                         "{ documented = {} }\nsources = [\"s\"]\n"),
         ""},
        {with_capability("id = \"c\"\nlabel = \"C\"\naccess = { method = \"ec\", offset = 1 }\nconfidence = "
                         "{ documented = { x = 1 } }\nsources = [\"s\"]\n"),
         "expected empty table"},
        {with_capability("id = \"c\"\nlabel = \"C\"\naccess = { method = \"ec\", offset = 1 }\nconfidence = "
                         "{ documented = [], assumed = [] }\nsources = [\"s\"]\n"),
         "wanted exactly 1 element, found 2 elements"},
        {with_capability("id = \"c\"\nlabel = \"C\"\naccess = { method = \"ec\", offset = 1 }\n"
                         "confidence = \"assumed\"\nsources = \"s\"\n"),
         "invalid type: string \"s\", expected a sequence"},
        {with_capability("id = \"c\"\nlabel = \"C\"\naccess = { method = \"ec\", offset = 1 }\n"
                         "confidence = \"assumed\"\nsources = [\"s\", 2]\n"),
         "invalid type: integer `2`, expected a string"},
        {with_capability(all + "bounds = { min = 1 }\n"), "missing field `max`"},
        {with_capability(all + "bounds = { min = 1, max = 2, step = 1 }\n"), "unknown field `step`, expected `min` or `max`"},
        {with_capability(all + "bounds = [1]\n"), "invalid length 1, expected struct Bounds with 2 elements"},
        {with_capability(all + "bounds = 1979-05-27\n"), "expected struct Bounds"},
        {with_capability(all + "bounds = { min = 1.5, max = 2 }\n"), "invalid type: floating point `1.5`, expected i64"},
        {header + "capabilities = [[\"c\", \"C\", [\"ec\", 1], \"assumed\", [\"s\"]]]\n", ""},
        {header + "capabilities = [[\"c\", \"C\", [\"ec\", 1], \"assumed\", [\"s\"], \"d\", [1, 2], \"n\", 9]]\n", ""},
        {header + "capabilities = [[\"c\", \"C\", [\"ec\", 1], \"assumed\"]]\n",
         "invalid length 4, expected struct Capability with 8 elements"},
        {header + "capabilities = [1]\n", "invalid type: integer `1`, expected struct Capability"},
        {header + "capabilities = [\"c\"]\n", "invalid type: string \"c\", expected struct Capability"},
        {header + "capabilities = [1979-05-27]\n", "expected struct Capability"},
    });
}

// The first table covers how a found value is worded in a message; the checks after it cover the
// position, the quoted line and the caret.
TEST(ReadMachineProfile, DescribesValuesFoundAndReportsThePlace) {
    // Strings are shown escaped again, so a newline or the delete character cannot disturb the
    // layout of the message. The last two numbers fit no 64-bit integer or double. They fail while
    // the TOML is parsed, before x could be reported as an unknown field.
    expect_reading({
        {with_capability(capability("{ method = \"ec\", offset = \"a\\\"b\\\\c\\n\" }")),
         "invalid type: string \"a\\\"b\\\\c\\n\", expected u8"},
        {with_capability(capability("{ method = \"ec\", offset = \"del\\u007f\" }")),
         "invalid type: string \"del\\u{7f}\", expected u8"},
        {with_capability(capability("{ method = \"ec\", offset = 2.5 }")), "floating point `2.5`"},
        {with_capability(capability("{ method = \"ec\", offset = [] }")), "invalid type: sequence, expected u8"},
        {with_capability(capability("{ method = \"ec\", offset = {} }")), "invalid type: map, expected u8"},
        {header + "x = 99999999999999999999\n", "not representable"},
        {header + "x = 1e400\n", "could not be interpreted"},
    });

    auto read = read_machine_profile(with_capability(capability("{ method = \"ec\", offset = 300 }")));
    ASSERT_FALSE(read);
    // The position is that of the value, not of its key: 35 characters precede 300 on the access
    // line, which gives column 36. The caret line repeats the width of the line number, so both
    // bars align.
    EXPECT_EQ(read.error(),
              "ligne 9, colonne 36 : invalid value: integer `300`, expected u8\n"
              "9 | access = { method = \"ec\", offset = 300 }\n"
              "  |                                    ^");

    // A line ended by CR LF is shown without its CR, and the caret keeps the line's tabs so that
    // it stands under the column however wide a tab is drawn.
    read = read_machine_profile(header + "[[capabilities]]\r\nid = \"c\"\r\nlabel = \"C\"\r\n"
                                         "\taccess = {\tmethod = \"ec\", offset = 300 }\r\n"
                                         "confidence = \"documented\"\r\nsources = [\"s\"]\r\n");
    ASSERT_FALSE(read);
    // A tab counts as one column, so the two tabs take columns 1 and 12, and 300 starts at column
    // 37.
    EXPECT_EQ(read.error(),
              "ligne 9, colonne 37 : invalid value: integer `300`, expected u8\n"
              "9 | \taccess = {\tmethod = \"ec\", offset = 300 }\n"
              "  | \t          \t                        ^");

    // A missing key points at the table that lacks it.
    read = read_machine_profile(header + "[[capabilities]]\nid = \"c\"\n");
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().rfind("ligne 6, colonne 1 : missing field `label`\n6 | [[capabilities]]", 0), 0u)
        << read.error();

    // Syntax errors carry the reader's position too.
    read = read_machine_profile("schema_version = 1\nid = \"p\nx\"\n");
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().rfind("ligne 2, colonne", 0), 0u) << read.error();
}

}  // namespace
}  // namespace mirabex::hal

namespace mirabex::hal {
namespace {

// Accented letters reach the TOML reader's white-space test in many places; every one of them
// must read back exactly, or be refused with the character shown as written.
TEST(ReadMachineProfile, NonAsciiTextReadsBackExactly) {
    // Puts non-ASCII letters in comments and in basic, literal and multi-line strings, since these
    // are read by different rules. U+3000 is itself a space character, and inside a string it must
    // be kept like any letter.
    const std::string ok = "# Profil « é »\nschema_version = 1\nid = \"é\u0499\u2c5e\u3000\ufb26\"\ndisplay_name = 'à'\n"
                           "scope = \"model\"\nmatches = { mtm = [\"20XW\"], version_contains = [\"\"\"ü\n\"é\"\\\n  ö\"\"\"] }  # ß\n"
                           "[[capabilities]]\nid = '\'\'\"ï\'\'\'\nlabel = \"\\\"ç\\\\\"\naccess = { method = \"platform_profile\" }\n"
                           "confidence = \"assumed\"\nsources = [\"ñ\"]\n";
    // A leading UTF-8 byte order mark must be skipped, not taken for part of the first line.
    auto read = read_machine_profile("\xEF\xBB\xBF" + ok);
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(read->id, "é\u0499\u2c5e\u3000\ufb26");
    // The backslash at the end of the line removes the newline and the two spaces before ö, while
    // the earlier newline, after ü, is kept.
    EXPECT_EQ(read->matches.version_contains, std::vector<std::string>{"ü\n\"é\"ö"});
    // The text between triple single quotes is literal, so the double quote needs no escape and
    // belongs to the id.
    EXPECT_EQ(read->capabilities.at(0).id, "\"ï");
    EXPECT_EQ(read->capabilities.at(0).label, "\"ç\\");

    // The refusal quotes the offending character whole, never a byte of it; where the reader
    // names no character (an unknown value type), at least no broken byte shows.
    const struct {
        const char* text;
        const char* shown;
    } refusals[] = {
        {"id = \"x\" é\n", "saw 'é'"},
        {"# é\nid = 'x'é\n", "saw 'é'"},
        {"a = \"\"\"x\"\"\"\u3042\n", "saw '\u3042'"},
        {"a = \"x\\é\"\n", "'\\é'"},
        {"été = 1\n", "saw 'é'"},
        {"label =0\"Rétro\"\n", ""},
        {"scope = \"é\"\n", "`é`"},
    };
    // The cases place the character where the parser meets it in different states: after a value,
    // after a closing quote, in an escape, at the start of a key and in a variant name.
    for (const auto& c : refusals) {
        auto refused = read_machine_profile(c.text);
        ASSERT_FALSE(refused) << c.text;
        EXPECT_NE(refused.error().find(c.shown), std::string::npos) << refused.error();
        // Cutting a character in the middle would leave a stray byte and make the message invalid
        // UTF-8, which the search above could miss.
        EXPECT_TRUE(mirabex::text::is_valid_utf8(refused.error())) << refused.error();
    }
    auto variant = read_machine_profile("schema_version = 1\nid = \"p\"\ndisplay_name = \"\"\nscope = \"modèle\"\n");
    ASSERT_FALSE(variant);
    // Here the syntax is correct, so the accented word comes from the refusal of the variant and
    // not from the parser.
    EXPECT_NE(variant.error().find("unknown variant `modèle`"), std::string::npos) << variant.error();
}

}  // namespace
}  // namespace mirabex::hal

namespace mirabex::hal {
namespace {

// An opening bracket at the start of a line needs a name after it only when it begins a table
// header; within a value it opens an array.
TEST(ReadMachineProfile, TableHeadersNeedAName) {
    // Several lines of this array start with a bracket. Getting as far as the unknown field x
    // proves that the syntax was accepted and that none of them was taken for a header.
    EXPECT_TRUE(read_machine_profile(header + "x = [\n[\n1], { a = [\n[2]] }\n]\n").error().find("unknown field `x`") !=
                std::string::npos);
    // The bracket is followed in turn by a comma, a line end, an equals sign after a double
    // bracket, and a comment after leading blanks. None of these can begin a table name.
    for (const char* text : {"[,A\x1a", "[\nid = 1\n", "[[ =", "  [ #\n"}) {
        auto read = read_machine_profile(text);
        ASSERT_FALSE(read) << text;
        EXPECT_NE(read.error().find("nom de table attendu après « [ »"), std::string::npos) << read.error();
    }
}

}  // namespace
}  // namespace mirabex::hal
