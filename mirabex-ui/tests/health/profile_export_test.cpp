/*
 * Checks the JSON export of a machine profile at two levels. build_profile_export returns a JSON
 * tree, used here to compare values and nulls; export_machine_profile returns the finished text or
 * an error, used for number format, indentation and escaping. Golden files pin three complete
 * documents, and the other tests vary one aspect at a time. The tests share no mutable state and
 * can run in any order.
 */
#include "health/profile_export.h"

#include <gtest/gtest.h>

#include "support/health_fixtures.h"

using namespace mirabex;
using namespace mirabex::ui;
using nlohmann::json;

namespace {

// On failure the error is recorded and an empty string returned, so the calling test goes on.
std::string text_of(const MachineSummary& machine, const hal::SystemReport& report, ExportPreferences preferences) {
    auto exported = export_machine_profile(machine, report, preferences);
    EXPECT_TRUE(exported.ok()) << (exported.ok() ? "" : exported.error());
    return exported.ok() ? *exported : std::string();
}

TEST(ProfileExport, GoldenDocuments) {
    struct Case {
        const char* golden;
        std::string text;
    };
    const Case cases[] = {
        {"profile_export_full.json",
         text_of(fixtures::full_machine(), fixtures::report("system_report_full.json"), {true, false, true})},
        {"profile_export_absent.json",
         text_of(fixtures::absent_machine(), fixtures::report("system_report_absent.json"), {true, false, false})},
        {"profile_export_hostile.json",
         text_of(fixtures::hostile_machine(), fixtures::report("system_report_hostile.json"), {false, true, false})},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.text, fixtures::read_file(c.golden)) << c.golden;
        // The text ends without a newline, so the golden files must not gain one either, for
        // example from an editor.
        EXPECT_NE(c.text.back(), '\n') << c.golden;
    }
}

TEST(ProfileExport, WearToOneDecimal) {
    using U64 = std::optional<std::uint64_t>;
    struct Case {
        U64 design, full;
        json wear;
        std::string line;
    };
    // Wear is the lost share of the design capacity, rounded to one decimal: (80000 - 61234) /
    // 80000 is 23.4575 %, written 23.5. A full charge above design gives 0, and an empty one gives
    // 100. A zero or missing design, or a missing full charge, gives null.
    const Case cases[] = {
        {57000, 45600, 20.0, "\"wear_percent\": 20.0"},  // not 19.999999999999996
        {80000, 61234, 23.5, "\"wear_percent\": 23.5"},
        {50000, 52000, 0.0, "\"wear_percent\": 0.0"},
        {50000, 0, 100.0, "\"wear_percent\": 100.0"},
        {48000, 41952, 12.6, "\"wear_percent\": 12.6"},
        {0, 45600, nullptr, "\"wear_percent\": null"},
        {57000, U64{}, nullptr, "\"wear_percent\": null"},
    };
    for (const Case& c : cases) {
        hal::SystemReport report;
        report.battery = hal::BatteryHealth{c.design, c.full, std::nullopt};
        const json battery = build_profile_export({}, report, {})["power"]["battery"];
        EXPECT_EQ(battery["wear_percent"], c.wear) << c.line;
        // A design capacity of zero is exported as 0 even though the wear is null; only an absent
        // value becomes null.
        EXPECT_EQ(battery["design_mwh"], c.design ? json(*c.design) : json(nullptr));
        EXPECT_EQ(battery["full_mwh"], c.full ? json(*c.full) : json(nullptr));
        EXPECT_EQ(battery["cycles"], nullptr);
        // The tree treats 20 and 20.0 as equal, so only the text can show that the decimal is
        // written.
        EXPECT_NE(text_of({}, report, {}).find(c.line), std::string::npos) << c.line;
    }
}

TEST(ProfileExport, AbsentRecordsAreNullAndEmptyListsStayLists) {
    const json absent = build_profile_export(fixtures::absent_machine(), hal::SystemReport{}, {});
    // Null means the record was not read, while an empty list means it was read and held nothing;
    // the partial report below checks the second case.
    for (const char* key : {"cpu", "memory", "gpus", "disks"}) EXPECT_EQ(absent["hardware"][key], nullptr) << key;
    for (const char* key : {"pnp_devices", "pnp_problems", "system_events_week"}) {
        EXPECT_EQ(absent["health"][key], nullptr) << key;
    }
    EXPECT_EQ(absent["machine"]["baseboard"], nullptr);
    // Whole objects are compared, so an added key fails as well as a missing one; the order of
    // keys plays no part.
    EXPECT_EQ(absent["power"], (json{{"battery", nullptr}, {"plan", nullptr}}));
    EXPECT_EQ(absent["machine"]["bios"], (json{{"release_date", nullptr}, {"vendor", nullptr}, {"version", nullptr}}));
    EXPECT_EQ(absent["machine"]["profile"], (json{{"capabilities", json::array()},
                                                  {"id", nullptr},
                                                  {"name", nullptr},
                                                  {"resolution", "none"},
                                                  {"scope", nullptr}}));
    EXPECT_EQ(absent["schema"], "mirabex.machine-profile/1");
    EXPECT_EQ(absent["app"], (json{{"name", "Mirabex"}, {"version", "0.1.0"}}));

    const json partial = build_profile_export({}, fixtures::report("system_report_partial.json"), {});
    EXPECT_EQ(partial["hardware"]["memory"], json::array());
    // The outer list is spelled as json::array because a braced list of string-keyed pairs would
    // otherwise be taken for an object.
    EXPECT_EQ(partial["hardware"]["gpus"], (json::array({{{"name", "AMD Radeon(TM) Graphics"}, {"vram_bytes", 0}}})));
    EXPECT_EQ(partial["health"], (json{{"pnp_devices", 142}, {"pnp_problems", 0}, {"system_events_week", 0}}));
    EXPECT_EQ(partial["hardware"]["disks"][0]["media"], "ssd");
    // Factory placeholders and blank strings are exported unchanged here, unlike the serial number
    // in the HTML report.
    EXPECT_EQ(partial["machine"]["baseboard"], (json{{"manufacturer", "To be filled by O.E.M."}, {"product", "  "}}));
}

TEST(ProfileExport, ProbedMachineWithoutProfile) {
    MachineSummary probed = fixtures::full_machine();
    probed.capabilities.clear();
    probed.profile_id.reset();
    probed.profile_name.reset();
    probed.scope.reset();
    probed.resolution = "probe";
    const std::string text = text_of(probed, {}, {});
    // Absent profile fields keep their keys with null, and the text pins their alphabetical order
    // and the indentation of two spaces per level.
    EXPECT_NE(text.find("    \"profile\": {\n"
                        "      \"capabilities\": [],\n"
                        "      \"id\": null,\n"
                        "      \"name\": null,\n"
                        "      \"resolution\": \"probe\",\n"
                        "      \"scope\": null\n"
                        "    }\n"),
              std::string::npos)
        << text;
}

TEST(ProfileExport, CapabilitiesWithEveryAccess) {
    const json capabilities = build_profile_export(fixtures::full_machine(), {}, {})["machine"]["profile"]["capabilities"];
    // The test stops here on a wrong count, because indexing a constant JSON array past its end is
    // undefined.
    ASSERT_EQ(capabilities.size(), 6U);
    // The keys inside access depend on the method, so each object is compared whole. Numbers are
    // written in decimal: 0x1B1 appears as 433 in the text checked below.
    EXPECT_EQ(capabilities[0]["access"], (json{{"address", 0x1B1}, {"method", "msr"}}));
    EXPECT_EQ(capabilities[0]["validated_on"], "2025-02-11");
    EXPECT_EQ(capabilities[0]["bounds"], nullptr);
    EXPECT_EQ(capabilities[1]["access"], (json{{"method", "ec"}, {"offset", 0x2F}}));
    EXPECT_EQ(capabilities[2]["access"],
              (json{{"class", "MSAcpi_ThermalZoneTemperature"}, {"method", "wmi"}, {"property", "CurrentTemperature"}}));
    EXPECT_EQ(capabilities[3]["access"], (json{{"method", "acpi"}, {"path", "\\_SB.PCI0.LPCB.EC.HKEY.MLCS"}}));
    EXPECT_EQ(capabilities[4]["access"], (json{{"method", "platform_profile"}}));
    EXPECT_EQ(capabilities[4]["notes"], nullptr);
    EXPECT_EQ(capabilities[4]["confidence"], "documented");
    const std::string text = text_of(fixtures::full_machine(), {}, {});
    EXPECT_NE(text.find("\"bounds\": {\n            \"max\": 0,\n            \"min\": -100\n          },"),
              std::string::npos);
    EXPECT_NE(text.find("\"access\": {\n            \"address\": 433,\n            \"method\": \"msr\"\n          },"),
              std::string::npos);
}

TEST(ProfileExport, StringsEscapedAsJson) {
    MachineSummary machine;
    machine.model = "Quote\" back\\ tab\t line\n cr\r bs\b ff\f ctl\x01\x1f del\x7f é ✓ /";
    const std::string text = text_of(machine, {}, {});
    EXPECT_NE(text.find("\"model\": \"Quote\\\" back\\\\ tab\\t line\\n cr\\r bs\\b ff\\f ctl\\u0001\\u001f del\x7f "
                        "é ✓ /\","),
              std::string::npos)
        << text;
}

TEST(ProfileExport, OnlyTheSettingsFollowThePreferences) {
    const hal::SystemReport report = fixtures::report("system_report_full.json");
    const json before = build_profile_export(fixtures::full_machine(), report, {true, false, false});
    json after = build_profile_export(fixtures::full_machine(), report, {false, true, true});
    // All three flags are flipped between the two exports, so a setting that ignored its
    // preference would show. Only run_in_background is false, which ties it to the first flag.
    EXPECT_EQ(after["settings"], (json{{"auto_quiet", true}, {"run_in_background", false}, {"start_with_windows", true}}));
    // With the settings made equal, any difference left would mean that a preference reached
    // another section.
    after["settings"] = before["settings"];
    EXPECT_EQ(after, before);
}

TEST(ProfileExport, TextThatIsNotUtf8GivesTheErrorNotAnException) {
    MachineSummary machine = fixtures::full_machine();
    machine.manufacturer = std::string("LEN\xFFOVO");
    // Starting from a success ensures that the failure seen below comes from the call.
    Result<std::string, std::string> exported = std::string();
    // The JSON library throws when it writes invalid UTF-8; the exporter must turn that into its
    // error result.
    EXPECT_NO_THROW(exported = export_machine_profile(machine, {}, {}));
    ASSERT_FALSE(exported.ok());
    // Only the start of the message is pinned, leaving the detail after it free to change.
    EXPECT_EQ(exported.error().rfind("écriture du profil JSON impossible : ", 0), 0U) << exported.error();

    hal::SystemReport report;
    // 0xC3 opens a two-byte sequence, but 0x28 is a plain parenthesis and cannot continue it, so
    // strings inside lists are covered too.
    report.disks = std::vector<hal::Disk>{{std::string("SSD \xC3\x28"), 1, std::nullopt}};
    EXPECT_FALSE(export_machine_profile({}, report, {}).ok());
}

}  // namespace
