// The `detect` and `profiles` documents on generated SMBIOS tables and profile folders.
#include <gtest/gtest.h>

#include <array>
#include <nlohmann/json.hpp>

#include "commands/reports.h"
#include "support/smbios_builder.h"
#include "support/file_text.h"
#include "support/temp_dir.h"

namespace mirabex::cli {
namespace {

// Checks the JSON text that detect_report and profiles_report return, without reading the firmware
// of the machine the tests run on. SmbiosBuilder makes the bytes of a table, FakeTable hands them,
// or an error, to detect_report as its firmware source, and a ProfileFolder or an empty temporary
// folder supplies the profiles. Two tests compare a whole document byte for byte, so a change of
// key order, indentation or wording breaks them; the others parse the JSON or compare error
// messages.
class FakeTable final : public hal::FirmwareTableSource {
public:
    // Takes table bytes or an error alike, as both convert to HalResult: machine() passes bytes,
    // ErrorsBeforeAnyOutput passes hal::unavailable().
    explicit FakeTable(hal::HalResult<std::vector<std::uint8_t>> result) : result_(std::move(result)) {}
    // Returns a copy and keeps the stored result, so one FakeTable can serve several reports, as
    // in ExactMatchDocument.
    hal::HalResult<std::vector<std::uint8_t>> read_smbios_table() override { return result_; }

private:
    hal::HalResult<std::vector<std::uint8_t>> result_;
};

// Type 1 strings: manufacturer, product name, version, serial number, family.
FakeTable machine(const std::array<std::string, 5>& s) {
    testing::SmbiosBuilder b;
    b.structure(0, testing::bios_fields(), {"LENOVO", "N1CET90W (1.58 )", "05/04/2023"});
    // SMBIOS fields refer to their strings by number, counted from 1, so the order here decides
    // which field gets which text: s[1] is reported as mtm, s[2] as display_name.
    b.structure(1, testing::system_fields(), {s[0], s[1], s[2], s[3], s[4]});
    b.end_of_table();
    return FakeTable(b.bytes());
}

// A model profile with one capability and a family profile without any.
struct ProfileFolder {
    testing::TempDir dir;
    ProfileFolder() {
        // Written first but named to sort after a-family.toml. ListsInFileOrder expects the family
        // first, which neither the order of writing nor that of the ids ("t14-gen3" before
        // "thinkpad") would give.
        testing::write_whole_file(dir.fs_path() / "b-model.toml", R"(schema_version = 1
id = "t14-gen3"
display_name = "ThinkPad T14 Gen 3"
scope = "model"

[matches]
mtm = ["21CK"]

[[capabilities]]
id = "cpu_package_temperature"
label = "Température du boîtier processeur"
access = { method = "msr", address = 0x1B1 }
confidence = "documented"
sources = ["manuel"]
)");
        testing::write_whole_file(dir.fs_path() / "a-family.toml", R"(schema_version = 1
id = "thinkpad"
display_name = "ThinkPad"
scope = "family"

[matches]
version_contains = ["ThinkPad"]
)");
        // Not valid as a profile: the tests that expect 2 profiles loaded hold only if this file
        // is left out.
        testing::write_whole_file(dir.fs_path() / "notes.txt", "not a profile");
    }
};

const std::string notice = std::string(kNotice);

#ifdef _WIN32
const std::string kBackend = "windows-native";
#else
const std::string kBackend = "linux-native";
#endif

// Each build names the backend it reads the machine through; the word is whatever the report
// carries, so a Windows report rendered anywhere still says windows-native.
TEST(DetectReport, NamesTheBackendOfTheBuild) {
    EXPECT_EQ(detect_backend_name(), kBackend);
    for (const char* word : {"windows-native", "linux-native"}) {
        DetectReport report;
        // One of the two words is not this build's own, so a renderer that asked
        // detect_backend_name() instead of reading the report would fail here.
        report.backend = word;
        EXPECT_EQ(nlohmann::json::parse(render_detect_report(report))["backend"], word);
    }
}

// Both profiles fit this machine: "21CK0000" is cut to the mtm "21CK", which the model profile
// lists, and the version contains "ThinkPad", which the family profile looks for. The model must
// win.
TEST(DetectReport, ExactMatchDocument) {
    ProfileFolder folder;
    FakeTable table = machine({{"LENOVO", "21CK0000", "ThinkPad T14 Gen 3", "PF123456", "ThinkPad T14"}});
    auto report = detect_report(folder.dir.path(), table);
    ASSERT_TRUE(report.ok()) << report.error();
    EXPECT_EQ(*report, "{\n"
                       "  \"notice\": \"" + notice + "\",\n"
                       "  \"backend\": \"" + kBackend + "\",\n"
                       "  \"manufacturer\": \"LENOVO\",\n"
                       "  \"mtm\": \"21CK\",\n"
                       "  \"display_name\": \"ThinkPad T14 Gen 3\",\n"
                       "  \"bios_vendor\": \"LENOVO\",\n"
                       "  \"bios_version\": \"N1CET90W (1.58 )\",\n"
                       "  \"bios_release_date\": \"05/04/2023\",\n"
                       "  \"resolution\": \"exact\",\n"
                       "  \"profile_id\": \"t14-gen3\",\n"
                       "  \"profiles_loaded\": 2,\n"
                       "  \"sources\": {\n"
                       "    \"manufacturer\": \"SMBIOS type 1 (System) : Manufacturer\",\n"
                       "    \"mtm\": \"SMBIOS type 1 (System) : Product Name\",\n"
                       "    \"display_name\": \"SMBIOS type 1 (System) : Version\",\n"
                       "    \"bios_vendor\": \"SMBIOS type 0 (BIOS) : Vendor\",\n"
                       "    \"bios_version\": \"SMBIOS type 0 (BIOS) : Version\",\n"
                       "    \"bios_release_date\": \"SMBIOS type 0 (BIOS) : Release Date\"\n"
                       "  }\n"
                       "}");
    EXPECT_EQ(report->find("PF123456"), std::string::npos) << "the serial number stays out";
    // Same folder and same table: nothing that varies from run to run, such as a time, may enter
    // the text.
    auto again = detect_report(folder.dir.path(), table);
    EXPECT_EQ(*again, *report);
}

// The first two cases are the same machine, so the folder alone decides: 20XW is not in the
// model's mtm list, but the version contains "ThinkPad", hence the family; with no profile loaded,
// the result is dynamic_probe. In the third, two profiles are loaded and neither matches.
TEST(DetectReport, EachResolution) {
    ProfileFolder folder;
    testing::TempDir empty;
    struct Case {
        std::string dir;
        std::array<std::string, 5> system;
        const char* resolution;
        // A JSON value rather than a string, so that nullptr compares equal to null and not to an
        // empty text.
        nlohmann::json profile_id;
        int loaded;
    };
    const std::vector<Case> cases = {
        {folder.dir.path(), {{"LENOVO", "20XW0001", "ThinkPad X1 Carbon Gen 9", "S", "F"}}, "family", "thinkpad", 2},
        {empty.path(), {{"LENOVO", "20XW0001", "ThinkPad X1 Carbon Gen 9", "S", "F"}}, "dynamic_probe", nullptr, 0},
        {folder.dir.path(), {{"ACME", "Box 1", "Desktop", "S", "F"}}, "unsupported", nullptr, 2},
    };
    for (const Case& c : cases) {
        FakeTable table = machine(c.system);
        auto report = detect_report(c.dir, table);
        ASSERT_TRUE(report.ok()) << report.error();
        const auto json = nlohmann::json::parse(*report);
        EXPECT_EQ(json["resolution"], c.resolution);
        EXPECT_EQ(json["profile_id"], c.profile_id) << c.resolution;
        EXPECT_EQ(json["profiles_loaded"], c.loaded);
    }
}

TEST(DetectReport, AbsentValuesAreNull) {
    testing::TempDir empty;
    testing::SmbiosBuilder b;
    // In SMBIOS, string number 0 means that the field has no string. No type 0 structure is added
    // either, yet the bios_ keys are still expected below.
    b.structure(1, testing::system_fields(0, 0, 0, 0, 0));
    b.end_of_table();
    FakeTable table(b.bytes());
    auto report = detect_report(empty.path(), table);
    ASSERT_TRUE(report.ok()) << report.error();
    // The plain json type sorts its keys by name, which would lose the order compared below.
    const auto json = nlohmann::ordered_json::parse(*report);
    for (const char* key : {"manufacturer", "mtm", "display_name"}) {
        EXPECT_TRUE(json[key].is_null()) << key;
        EXPECT_TRUE(json["sources"][key].is_null()) << key;
    }
    // Looking up a missing key above would have added it as null, after "sources"; comparing the
    // whole list in order shows that too.
    std::vector<std::string> keys;
    for (const auto& item : json.items()) keys.push_back(item.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"notice", "backend", "manufacturer", "mtm", "display_name", "bios_vendor",
                                              "bios_version", "bios_release_date", "resolution", "profile_id",
                                              "profiles_loaded", "sources"}));
}

TEST(DetectReport, ErrorsBeforeAnyOutput) {
    testing::TempDir empty;
    FakeTable absent(hal::unavailable("table RSMB absente"));
    EXPECT_EQ(detect_report(empty.path(), absent).error(), "ressource non disponible : table RSMB absente");

    const std::string missing = empty.path() + "/none";
    // The table is readable here, so that the missing folder is what fails.
    FakeTable table = machine({{"LENOVO", "21CK0000", "ThinkPad", "S", "F"}});
    const std::string error = detect_report(missing, table).error();
    // rfind from position 0 can match only at the start: this tests the prefix and leaves the rest
    // of the message open.
    EXPECT_EQ(error.rfind("profils (" + missing + ") : ", 0), 0u) << error;

    // From here on the folder is no longer empty. The other profiles have schema_version 1; this
    // one must be refused.
    testing::write_whole_file(empty.fs_path() / "bad.toml", "schema_version = 2\n");
    EXPECT_EQ(profiles_report(empty.path()).error().rfind("profils (" + empty.path() + ") : ", 0), 0u);
    // The byte 0xff never occurs in UTF-8; the message must show U+FFFD (EF BF BD) in its place.
    EXPECT_EQ(profiles_report("\xff").error().rfind("profils (\xEF\xBF\xBD) : ", 0), 0u);
}

TEST(ProfilesReport, ListsInFileOrder) {
    ProfileFolder folder;
    auto report = profiles_report(folder.dir.path());
    ASSERT_TRUE(report.ok()) << report.error();
    EXPECT_EQ(*report, "{\n"
                       "  \"notice\": \"" + notice + "\",\n"
                       "  \"profiles\": [\n"
                       "    {\n"
                       "      \"id\": \"thinkpad\",\n"
                       "      \"display_name\": \"ThinkPad\",\n"
                       "      \"scope\": \"family\",\n"
                       "      \"capabilities\": 0\n"
                       "    },\n"
                       "    {\n"
                       "      \"id\": \"t14-gen3\",\n"
                       "      \"display_name\": \"ThinkPad T14 Gen 3\",\n"
                       "      \"scope\": \"model\",\n"
                       "      \"capabilities\": 1\n"
                       "    }\n"
                       "  ]\n"
                       "}");
    // A folder without profiles is a success with an empty list, unlike a folder that does not
    // exist.
    testing::TempDir empty;
    EXPECT_EQ(*profiles_report(empty.path()), "{\n  \"notice\": \"" + notice + "\",\n  \"profiles\": []\n}");
}

}  // namespace
}  // namespace mirabex::cli
