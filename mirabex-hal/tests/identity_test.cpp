/*
 * Checks how SMBIOS text becomes a machine identity, from single strings up to a whole firmware
 * table. The string helpers are tested alone first, then hand-made records go through
 * build_machine_identity, and finally raw bytes enter through a fake table source, so no real
 * firmware is read. Each derived value is checked together with the label of the field it came
 * from, and a null label goes with a missing value.
 */
#include "mirabex/hal/identity.h"

#include <gtest/gtest.h>

#include "support/smbios_builder.h"

namespace mirabex::hal {
namespace {

// Outer spaces are dropped and letters become capitals, so "21ck0000" gives "21CK". One bad
// character among the first four rejects the text: the hyphen in "20X-5", the inner space in "1
// 23", the non-ASCII letter in "20ÉW".
TEST(ExtractMtm, TakesFourAsciiCharactersStartingWithADigit) {
    struct Case {
        const char* product;
        std::optional<std::string> mtm;
    } cases[] = {
        {"20XW00A1US", "20XW"}, {"21ck0000", "21CK"}, {"  20XW  ", "20XW"}, {"20XW", "20XW"},
        // The last letters of the alphabet, in both cases.
        {"20ZZ0001US", "20ZZ"}, {"20zz0001us", "20ZZ"},
        {"ThinkPad", std::nullopt}, {"20X", std::nullopt}, {"20X-5", std::nullopt}, {"20ÉW", std::nullopt},
        {"XPS 15 9500", std::nullopt}, {"", std::nullopt}, {"1 23", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(extract_mtm(c.product), c.mtm) << c.product;
}

TEST(CleanSmbiosString, DropsPlaceholdersInAnyAsciiCase) {
    for (const char* placeholder : {"N/A", "NONE", "To Be Filled By O.E.M.", "Default String", "undefined",
                                    "Not Specified", "System Version", "NOT APPLICABLE", "System Product Name",
                                    "  n/a  ", "   ", ""}) {
        EXPECT_EQ(clean_smbios_string(std::string(placeholder)), std::nullopt) << placeholder;
    }
    // A placeholder must match the whole text; this one merely begins with one and is kept.
    EXPECT_EQ(clean_smbios_string(std::string("Not Specified Inc")), "Not Specified Inc");
    EXPECT_EQ(clean_smbios_string(std::string(" LENOVO ")), "LENOVO");
    EXPECT_EQ(clean_smbios_string(std::nullopt), std::nullopt);
}

// Manufacturer is fixed and the BIOS fields stay unset, so the expected sources in the next test
// differ only by MTM and display name.
SmbiosRecord record(std::optional<std::string> product, std::optional<std::string> version,
                    std::optional<std::string> family, std::optional<std::string> baseboard) {
    SmbiosRecord r;
    r.system_manufacturer = "LENOVO";
    r.system_product_name = std::move(product);
    r.system_version = std::move(version);
    r.system_family = std::move(family);
    r.baseboard_product = std::move(baseboard);
    return r;
}

// With an MTM, the name comes from version, then family, then baseboard. The product name is then
// only a code and never serves as the name: the fourth row has an MTM but no display name. Without
// an MTM, a usable product name wins over the baseboard, as "XPS 15 9500" does over "0XYZ".
TEST(BuildMachineIdentity, ChoosesTheCommercialName) {
    struct Case {
        SmbiosRecord record;
        std::optional<std::string> mtm;
        std::optional<std::string> display_name;
        const char* label;
    } cases[] = {
        {record("20XW00A1US", "ThinkPad X1 Carbon Gen 9", "ThinkPad X1", "B"), "20XW", "ThinkPad X1 Carbon Gen 9",
         identity_labels::version},
        {record("20XW00A1US", std::nullopt, "ThinkPad X1", "B"), "20XW", "ThinkPad X1", identity_labels::family},
        {record("20XW00A1US", "System Version", std::nullopt, "SDK0J40697"), "20XW", "SDK0J40697",
         identity_labels::baseboard_product},
        {record("20XW00A1US", std::nullopt, std::nullopt, std::nullopt), "20XW", std::nullopt, nullptr},
        {record("XPS 15 9500", std::nullopt, std::nullopt, "0XYZ"), std::nullopt, "XPS 15 9500",
         identity_labels::product_name},
        {record("To be filled by O.E.M.", std::nullopt, std::nullopt, "B"), std::nullopt, "B",
         identity_labels::baseboard_product},
    };
    for (const auto& c : cases) {
        const MachineIdentity id = build_machine_identity(c.record);
        EXPECT_EQ(id.mtm, c.mtm);
        EXPECT_EQ(id.display_name, c.display_name);
        IdentitySources expected;
        expected.manufacturer = identity_labels::manufacturer;
        expected.mtm = c.mtm ? identity_labels::product_name : nullptr;
        expected.display_name = c.label;
        EXPECT_EQ(id.sources, expected) << c.record.system_product_name.value_or("-");
        // Cleaning affects only the derived values: "System Version" is passed over as a name but
        // stays in the stored record.
        EXPECT_EQ(id.smbios, c.record) << "the record is kept as parsed";
    }
}

TEST(BuildMachineIdentity, BiosValuesAreNotCleaned) {
    SmbiosRecord r;
    r.bios_vendor = "default string";
    r.system_manufacturer = "Default String";
    const MachineIdentity id = build_machine_identity(r);
    EXPECT_EQ(id.manufacturer, std::nullopt);
    EXPECT_EQ(id.sources.manufacturer, nullptr);
    EXPECT_EQ(id.smbios.bios_vendor, "default string");
    EXPECT_STREQ(id.sources.bios_vendor, "SMBIOS type 0 (BIOS) : Vendor");
    EXPECT_EQ(id.sources.bios_version, nullptr);
}

TEST(BuildMachineIdentity, EmptyRecordGivesEmptyIdentity) {
    EXPECT_EQ(build_machine_identity({}), MachineIdentity{});
}

// Hands out a copy of one prepared result on each read, either bytes or an error.
class FakeTable final : public FirmwareTableSource {
public:
    explicit FakeTable(HalResult<std::vector<std::uint8_t>> result) : result_(std::move(result)) {}
    HalResult<std::vector<std::uint8_t>> read_smbios_table() override { return result_; }

private:
    HalResult<std::vector<std::uint8_t>> result_;
};

TEST(ReadMachineIdentity, PassesErrorsThroughUnchanged) {
    FakeTable absent(unavailable("table RSMB absente"));
    EXPECT_EQ(read_machine_identity(absent).error(), HalError::unavailable("table RSMB absente"));

    // Read as an SMBIOS header, these bytes are type 1, length 2, handle 0. A length below the
    // four-byte header cannot be valid, so parsing stops at the first structure.
    FakeTable broken(std::vector<std::uint8_t>{1, 2, 0, 0});
    EXPECT_EQ(read_machine_identity(broken).error().message, "structure SMBIOS invalide à l'offset 0");

    testing::SmbiosBuilder b;
    b.structure(1, testing::system_fields(), {"LENOVO", "21CK0000", "ThinkPad T14 Gen 3", "S", "ThinkPad T14"});
    FakeTable good(b.bytes());
    auto id = read_machine_identity(good);
    ASSERT_TRUE(id.ok());
    EXPECT_EQ(id->mtm, "21CK");
    EXPECT_EQ(id->manufacturer, "LENOVO");
}

}  // namespace
}  // namespace mirabex::hal
