/*
 * Checks how raw SMBIOS bytes become a record of optional strings, and which malformed input is
 * refused. SmbiosBuilder assembles most tables; cases about broken layouts write the bytes by
 * hand. parse_ok and parse_error wrap parse_smbios for the two outcomes, so most tests only
 * compare a field or a message. The remaining tests cover split_string_set, which cuts a
 * structure's strings apart, and extract_rsmb_table, which removes the 8-byte header in front of a
 * table.
 */
#include "mirabex/hal/smbios.h"

#include <gtest/gtest.h>

#include "support/smbios_builder.h"

namespace mirabex::hal {
namespace {

using testing::SmbiosBuilder;
using testing::bios_fields;
using testing::system_fields;

// Uses EXPECT because a fatal assertion cannot be used in a function that returns a value. On
// failure it hands back an empty record, so the caller's comparisons still run.
SmbiosRecord parse_ok(const SmbiosBuilder& b) {
    auto r = parse_smbios(b.bytes());
    EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().message);
    return r.ok() ? *r : SmbiosRecord{};
}

// Also requires the Invalid kind, so callers need to compare only the message. An unexpected
// success yields an empty string, which then fails that comparison too.
std::string parse_error(const std::vector<std::uint8_t>& bytes) {
    auto r = parse_smbios(bytes);
    EXPECT_FALSE(r.ok());
    if (r.ok()) return {};
    EXPECT_EQ(r.error().kind, HalErrorKind::Invalid);
    return r.error().message;
}

// The numeric fields are 1-based string numbers: {1, 2, 3} makes the baseboard product the second
// string. Type 3 sits before type 2 to show that structures which are not needed are stepped over.
SmbiosBuilder lenovo_table() {
    SmbiosBuilder b;
    b.structure(0, bios_fields(), {"LENOVO", "N32ET86W (1.62 )", "03/14/2024"})
        .structure(1, system_fields(), {"LENOVO", "20XW00A1US", "ThinkPad X1 Carbon Gen 9", "PF2ABCDE", "ThinkPad X1"})
        .structure(3, {1, 0x0A}, {"LENOVO"})
        .structure(2, {1, 2, 3}, {"LENOVO", "20XW00A1US", "SDK0J40697 WIN"})
        .end_of_table();
    return b;
}

TEST(ParseSmbios, TakesTheNineStringsOfTheFirstStructures) {
    const SmbiosRecord r = parse_ok(lenovo_table());
    EXPECT_EQ(r.bios_vendor, "LENOVO");
    EXPECT_EQ(r.bios_version, "N32ET86W (1.62 )");
    EXPECT_EQ(r.bios_release_date, "03/14/2024");
    EXPECT_EQ(r.system_manufacturer, "LENOVO");
    EXPECT_EQ(r.system_product_name, "20XW00A1US");
    EXPECT_EQ(r.system_version, "ThinkPad X1 Carbon Gen 9");
    EXPECT_EQ(r.system_serial_number, "PF2ABCDE");
    EXPECT_EQ(r.system_family, "ThinkPad X1");
    EXPECT_EQ(r.baseboard_product, "20XW00A1US");
}

TEST(ParseSmbios, ShortTablesGiveAnEmptyRecord) {
    // Zero to three bytes cannot hold a structure's 4-byte header, so the table counts as empty
    // rather than malformed.
    for (std::vector<std::uint8_t> table : {std::vector<std::uint8_t>{}, {1}, {1, 4}, {1, 4, 0}}) {
        auto r = parse_smbios(table);
        ASSERT_TRUE(r.ok());
        EXPECT_EQ(*r, SmbiosRecord{});
    }
}

TEST(ParseSmbios, EndsWithoutTypeEndOrWithLeftoverBytes) {
    SmbiosBuilder b;
    b.structure(1, system_fields(), {"ACME", "1234"});
    EXPECT_EQ(parse_ok(b).system_product_name, "1234");
    for (int leftover = 1; leftover <= 3; ++leftover) {
        // Copies the valid table each round so that exactly one, two or three stray bytes follow
        // it, too few for another header.
        SmbiosBuilder c = b;
        for (int i = 0; i < leftover; ++i) c.raw({0x7F});
        EXPECT_EQ(parse_ok(c).system_manufacturer, "ACME") << leftover;
    }
}

TEST(ParseSmbios, MalformedStructuresFailWithTheirOffset) {
    EXPECT_EQ(parse_error({1, 3, 0, 0, 0, 0}), "structure SMBIOS invalide à l'offset 0");

    SmbiosBuilder b;
    b.structure(0, bios_fields(), {"V", "1", "D"});
    b.structure(0x80, std::vector<std::uint8_t>(64, 0));  // 17 + 70 bytes
    ASSERT_EQ(b.size(), 87u) << "fixture must put the bad structure at 87";
    // Declares a length of 0x40, 64 bytes, with only 6 left in the table. The reported offset is
    // where this structure starts, not where the data runs out.
    b.raw({1, 0x40, 0, 0, 1, 2});
    EXPECT_EQ(parse_error(b.bytes()), "structure SMBIOS invalide à l'offset 87");
}

TEST(ParseSmbios, UnterminatedStringSetsFail) {
    const char* unterminated = "section de chaînes SMBIOS non terminée";
    EXPECT_EQ(parse_error({0x80, 4, 0, 0}), unterminated);             // nothing after the formatted area
    EXPECT_EQ(parse_error({0x80, 4, 0, 0, 0}), unterminated);          // one byte only
    EXPECT_EQ(parse_error({0x80, 4, 0, 0, 'A', 0, 'B'}), unterminated);  // no NUL pair
    EXPECT_EQ(parse_error({0x80, 4, 0, 0, 'A', 0}), unterminated);
}

TEST(ParseSmbios, FieldsBeyondTheFormattedLengthStayAbsent) {
    SmbiosBuilder b;
    b.structure(1, {1, 2, 3, 4}, {"M", "P", "V", "S"})  // formatted length 8: no family
        .structure(1, system_fields(), {"M2", "P2", "V2", "S2", "Family"});
    // The first type-1 structure settles all system fields, including those it is too short to
    // hold.
    const SmbiosRecord r = parse_ok(b);
    EXPECT_EQ(r.system_manufacturer, "M");
    EXPECT_EQ(r.system_serial_number, "S");
    EXPECT_EQ(r.system_family, std::nullopt) << "a later type-1 structure must not fill it";

    SmbiosBuilder bios;
    bios.structure(0, {1, 2, 0, 0xF0}, {"V", "1.0", "01/01/2020"});  // length 8: no release date
    EXPECT_EQ(parse_ok(bios).bios_release_date, std::nullopt);
    EXPECT_EQ(parse_ok(bios).bios_version, "1.0");
}

// A field that is the last byte of its formatted area is read; one byte shorter, it is not,
// though the byte then in its place (the first of the strings, 0x02 here) would name a string.
TEST(ParseSmbios, AFieldAtTheVeryEndOfTheFormattedArea) {
    struct Case {
        const char* name;
        std::uint8_t type;
        std::vector<std::uint8_t> fields;  // the field of the case is the last one
        std::optional<std::string> SmbiosRecord::*field;
    };
    // The header takes the first 4 bytes, so 0x1A - 4 = 22 zeros fill offsets 4 to 25 and the
    // pushed 2 lands on offset 26, 0x1A. The zeros name no string.
    std::vector<std::uint8_t> up_to_family(0x1A - 4, 0);
    up_to_family.push_back(2);
    const Case cases[] = {
        {"release date at 0x08", 0, {1, 0, 0x00, 0xF0, 2}, &SmbiosRecord::bios_release_date},
        {"family at 0x1A", 1, up_to_family, &SmbiosRecord::system_family},
        {"baseboard product at 0x05", 2, {0, 2}, &SmbiosRecord::baseboard_product},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SmbiosBuilder last;
        last.structure(c.type, c.fields, {"\x02", "Two"}).end_of_table();
        EXPECT_EQ(parse_ok(last).*c.field, "Two");

        SmbiosBuilder beyond;
        // Dropping the last field byte shortens the formatted area by one. For the family it
        // becomes 26 bytes long, and offset 0x1A then holds the first string's 0x02, so a reader
        // that ignored the length would return "Two".
        beyond.structure(c.type, {c.fields.begin(), c.fields.end() - 1}, {"\x02", "Two"}).end_of_table();
        EXPECT_EQ(parse_ok(beyond).*c.field, std::nullopt);
    }
}

TEST(ParseSmbios, StringNumbersAndTrimming) {
    // Number 0 and numbers past the last string give no value, as does a string that is blank once
    // trimmed. The byte 0xFF is not valid UTF-8 and becomes U+FFFD; its literal is split so that
    // the B is not read as another hex digit.
    struct Case {
        std::uint8_t number;
        std::initializer_list<std::string> strings;
        std::optional<std::string> expected;
    } cases[] = {
        {0, {"A", "B"}, std::nullopt},
        {3, {"A", "B"}, std::nullopt},
        {2, {"A", "B"}, "B"},
        {1, {"    "}, std::nullopt},
        {1, {"  20XW "}, "20XW"},
        {1, {"A\xFF" "B"}, "A\uFFFDB"},
    };
    for (const auto& c : cases) {
        SmbiosBuilder b;
        b.structure(2, {1, c.number}, c.strings);
        EXPECT_EQ(parse_ok(b).baseboard_product, c.expected) << int(c.number);
    }
}

TEST(ParseSmbios, StopsAtTheEndOfTableStructure) {
    SmbiosBuilder after = lenovo_table();
    after.raw({1, 2, 0xFF});  // garbage after type 127 is never looked at
    EXPECT_TRUE(parse_smbios(after.bytes()).ok());

    SmbiosBuilder between;
    // The first structure takes 6 formatted bytes plus 5 for "X", "Y" and the closing NUL, so the
    // bad one starts at 11. Its length of 2 is below the 4-byte header, and coming before type 127
    // it is an error.
    between.structure(2, {1, 2}, {"X", "Y"}).raw({9, 2, 0, 0, 0, 0}).end_of_table();
    EXPECT_EQ(parse_error(between.bytes()), "structure SMBIOS invalide à l'offset 11");
}

TEST(SplitStringSet, CutsAtEveryNul) {
    const std::vector<std::uint8_t> bytes{0, 'A', 'B', 'C'};
    EXPECT_EQ(split_string_set(bytes), (std::vector<std::string>{"", "ABC"}));
    const std::vector<std::uint8_t> two{'A', 0, 0, 'B'};
    EXPECT_EQ(split_string_set(two), (std::vector<std::string>{"A", "", "B"}));

    // Empty strings keep their number. If they were dropped, "ABC" would become string 1 and be
    // taken for the product.
    SmbiosBuilder b;
    b.raw({2, 6, 0, 0, 0, 1, 0, 'A', 'B', 'C', 0, 0});  // first string empty, product is string 1
    EXPECT_EQ(parse_ok(b).baseboard_product, std::nullopt);
}

TEST(ExtractRsmbTable, ChecksTheHeader) {
    SmbiosBuilder b = lenovo_table();
    auto exact = extract_rsmb_table(b.with_header(static_cast<std::uint32_t>(b.size())));
    ASSERT_TRUE(exact.ok());
    EXPECT_EQ(*exact, b.bytes());

    auto extra = b.with_header(4);  // bytes after 8 + length are ignored
    auto cut = extract_rsmb_table(extra);
    ASSERT_TRUE(cut.ok());
    EXPECT_EQ(cut->size(), 4u);

    auto longer = extract_rsmb_table(b.with_header(static_cast<std::uint32_t>(b.size() + 1)));
    ASSERT_FALSE(longer.ok());
    EXPECT_EQ(longer.error(), HalError::invalid("longueur RSMB incohérente"));

    // In 32 bits, 8 + 0xFFFFFFFF wraps to 7, which would seem to fit, so the length check must not
    // overflow.
    auto huge = extract_rsmb_table(b.with_header(0xFFFFFFFFu));
    EXPECT_EQ(huge.error().message, "longueur RSMB incohérente");

    // Seven bytes, one short of the header. The eight-byte input below is complete and declares
    // length 0, which is a valid empty table.
    const std::vector<std::uint8_t> short_header{0, 3, 4, 0, 0, 0, 0};
    EXPECT_EQ(extract_rsmb_table(short_header).error(), HalError::invalid("en-tête RSMB trop court"));

    const std::vector<std::uint8_t> empty{0, 3, 4, 0, 0, 0, 0, 0};
    EXPECT_TRUE(extract_rsmb_table(empty)->empty());
}

}  // namespace
}  // namespace mirabex::hal
