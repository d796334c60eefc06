// The system report and its records read from the collector's JSON.
#include "mirabex/hal/system_report.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/file_text.h"
#include "support/test_paths.h"

namespace mirabex::hal {
namespace {

// The folder comes from the build, so the tests do not depend on the directory they are started
// in.
std::string read_fixture(const std::string& name) {
    return testing::read_whole_file(testing::test_path(MIRABEX_TEST_FIXTURES) / name);
}

// For texts that must parse. A fault is recorded with the text that caused it, and an empty report
// is returned so that the caller's other checks still run. ASSERT_ macros cannot be used here,
// since they need a function returning void.
SystemReport read_ok(const std::string& text) {
    auto report = SystemReport::from_json(text);
    if (!report.ok()) {
        ADD_FAILURE() << text << ": " << report.error();
        return {};
    }
    return std::move(report).value();
}

// Each optional list is asserted present, and its size where it matters, before an element is
// read, so that a missing section stops the test instead of dereferencing nothing.
TEST(SystemReportReading, ReadsACollectedReport) {
    const std::string text = read_fixture("system_report_realistic.json");
    // Tells an empty fixture apart from a report that does not parse.
    ASSERT_FALSE(text.empty());
    const SystemReport report = read_ok(text);

    ASSERT_TRUE(report.cpu);
    EXPECT_EQ(*report.cpu, (CpuInfo{"11th Gen Intel(R) Core(TM) i7-1165G7 @ 2.80GHz", 4, 8, 2803}));
    ASSERT_TRUE(report.logical_processors);
    ASSERT_EQ(report.logical_processors->size(), 8u);
    EXPECT_EQ(report.logical_processors->at(2), (LogicalProcessorInfo{"0,2", 27.25, 4690, 167.3}));
    // Comparing the optional with a plain value checks presence and content at once: an absent
    // field is unequal to any value.
    EXPECT_EQ(report.processor_temperatures, (std::vector<ProcessorTemperature>{{"ACPI\\ThermalZone\\CPUZ_0", 61.4}}));
    EXPECT_EQ(report.power_plan, "Utilisation normale");
    ASSERT_TRUE(report.thermal_zones);
    EXPECT_EQ(report.thermal_zones->size(), 3u);
    EXPECT_EQ(report.battery, (BatteryHealth{50500, 44120, 212}));
    EXPECT_EQ(report.battery_status, (BatteryStatusInfo{false, false, true, 9874, std::nullopt}));
    ASSERT_TRUE(report.devices);
    EXPECT_EQ(report.devices->total, 187u);
    // The total is a count of its own, not the length of the list: 187 devices, of which 40 are
    // listed. The events below work alike, with 37 in the week and 15 listed.
    ASSERT_EQ(report.devices->problems.size(), 40u);
    EXPECT_EQ(report.devices->problems[0], (DeviceProblem{"Périphérique audio haute définition #1", 28}));
    ASSERT_TRUE(report.events);
    EXPECT_EQ(report.events->week_count, 37u);
    ASSERT_EQ(report.events->recent.size(), 15u);
    EXPECT_EQ(report.events->recent[1].provider, "Service Control Manager");
    EXPECT_EQ(report.events->recent[1].message,
              "Le service Mirabex HAL s'est arrêté de façon inattendue. Il s'est déjà arrêté 1 fois.");
    ASSERT_TRUE(report.memory);
    ASSERT_EQ(report.memory->size(), 4u);
    EXPECT_EQ(report.memory->at(0).memory_type, "DDR4");
    EXPECT_EQ(report.memory->at(3), (MemoryModule{"Micron", "MT40A1G16KD-062E", 8589934592, 3200, 2933, std::nullopt}));
    ASSERT_TRUE(report.gpus);
    // 2147483648 is one more than a signed 32-bit integer can hold, so this also checks the width
    // of the field.
    EXPECT_EQ(report.gpus->at(1), (GpuInfo{"NVIDIA GeForce MX450", 2147483648}));
    ASSERT_TRUE(report.disks);
    ASSERT_EQ(report.disks->size(), 2u);
    EXPECT_EQ(report.disks->at(0).temperature_celsius, 38);
    // A reading and its reason are separate fields: the first disk has no reason for its wear,
    // while the second has no wear figure and says why its temperature is missing.
    EXPECT_FALSE(report.disks->at(0).wear_reason);
    EXPECT_FALSE(report.disks->at(1).wear_percent);
    EXPECT_EQ(report.disks->at(1).temperature_reason, "compteurs de fiabilité illisibles : Accès refusé.");
    EXPECT_EQ(report.baseboard, (Baseboard{"LENOVO", "20W000T9US"}));
}

TEST(SystemReportReading, KeepsAbsentAndEmptyApart) {
    // A default report has every section absent, and is what the four texts below must give.
    const SystemReport none;
    EXPECT_EQ(read_ok("{}"), none);
    EXPECT_EQ(read_ok(R"({"cpu":null,"memory":null,"devices":null})"), none);
    // A record may also be written as an array of its fields in declaration order. All 13 places
    // must be there, even when null; the 12-element case further down is refused.
    EXPECT_EQ(read_ok("[null,null,null,null,null,null,null,null,null,null,null,null,null]"), none);
    EXPECT_EQ(read_ok(" {}\r\n\t "), none);

    // An empty list is a present value: the collector looked and found nothing. Null or a missing
    // key leaves the optional unset instead.
    const SystemReport zones = read_ok(R"({"thermal_zones":[]})");
    ASSERT_TRUE(zones.thermal_zones);
    EXPECT_TRUE(zones.thermal_zones->empty());
    EXPECT_FALSE(zones.processor_temperatures);
    EXPECT_EQ(read_ok(R"({"memory":[]})").memory, std::vector<MemoryModule>{});

    // what the collector writes when the System log has no matching event, or no device in error
    EXPECT_EQ(read_ok(R"({"events":{"week_count":0,"recent":[]}})").events, (SystemEvents{0, {}}));
    EXPECT_EQ(read_ok(R"({"devices":{"total":0,"problems":[]}})").devices, (PnpDevices{0, {}}));
}

TEST(SystemReportReading, ReadsEachFieldByItsKind) {
    // The pieces join into one JSON text that mixes both record forms, objects and positional
    // arrays. Unknown keys are skipped with everything nested in them.
    const SystemReport r = read_ok(
        R"({"unknown":{"a":[1,[2,{"b":[]}]],"c":null},)"
        R"("cpu":["i5",4,8,2400],)"
        R"("thermal_zones":[{"name":"TZ0","celsius":45},{"name":"TZ1","celsius":-3.5,"Celsius":"x"}],)"
        R"("logical_processors":[{"name":"0,0"}],)"
        R"("battery":{"design_mwh":57000,"cycles":null},)"
        R"("devices":{"total":3,"problems":[["Carte réseau",28],{"code":22,"name":"\u00c9cran"}]},)"
        R"("memory":[{"manufacturer":"","part_number":"","capacity_bytes":18446744073709551615}],)"
        R"("disks":[["SSD",1,null,null,-5,null,null]],)"
        R"("gpus":[{"name":"iGPU","vram_bytes":null,"extra":{"deep":[[[]]]}}]})");
    EXPECT_EQ(r.cpu, (CpuInfo{"i5", 4, 8, 2400}));
    // A whole number such as 45 is accepted for a floating-point field. Keys are case-sensitive,
    // so "Celsius" counts as unknown and its string value does no harm.
    EXPECT_EQ(r.thermal_zones, (std::vector<ThermalZone>{{"TZ0", 45.0}, {"TZ1", -3.5}}));
    EXPECT_EQ(r.logical_processors, (std::vector<LogicalProcessorInfo>{{"0,0", std::nullopt, std::nullopt, std::nullopt}}));
    // A null `cycles` and a missing full capacity both end up as nullopt.
    EXPECT_EQ(r.battery, (BatteryHealth{57000, std::nullopt, std::nullopt}));
    EXPECT_EQ(r.devices->problems, (std::vector<DeviceProblem>{{"Carte réseau", 28}, {"Écran", 22}}));
    // The largest 64-bit value is kept exactly, without passing through a double, and empty
    // strings stay empty strings rather than becoming absent.
    EXPECT_EQ(r.memory->at(0), (MemoryModule{"", "", UINT64_MAX, std::nullopt, std::nullopt, std::nullopt}));
    // In the array form the place decides the field: -5 is fifth, the place of the temperature.
    EXPECT_EQ(r.disks->at(0).temperature_celsius, -5);
    EXPECT_EQ(r.gpus, (std::vector<GpuInfo>{{"iGPU", std::nullopt}}));
}

// No partial report is ever expected here: one bad field deep in a list refuses everything.
TEST(SystemReportReading, FailsTheWholeReportOnAnyFault) {
    // The column is part of what is checked. A bad value is reported at its first character, a
    // duplicate at the opening quote of the second key, and a missing field or a short array at
    // the closing bracket. With 12 nulls that is 1 + 48 + 11 commas + 1 = 61. The range cases sit
    // just outside the limits: 4294967296 is one above the u32 maximum, 2147483648 one above that
    // of i32. A number with a fraction or an exponent is floating point even when whole, so 2.8e1
    // is shown as 28.0.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", "EOF while parsing a value at line 1 column 1"},
        {"null", "invalid type: null, expected struct SystemReport at line 1 column 1"},
        {"{} x", "trailing characters at line 1 column 4"},
        {"[null,null,null,null,null,null,null,null,null,null,null,null]",
         "invalid length 12, expected struct SystemReport with 13 elements at line 1 column 61"},
        // lists only as arrays, never a bare record
        {R"({"thermal_zones":{"name":"a","celsius":1}})", "invalid type: map, expected a sequence at line 1 column 18"},
        {R"({"disks":{"model":"a","size_bytes":1}})", "invalid type: map, expected a sequence at line 1 column 10"},
        {R"({"memory":{}})", "invalid type: map, expected a sequence at line 1 column 11"},
        {R"({"gpus":{"name":"a"}})", "invalid type: map, expected a sequence at line 1 column 9"},
        {R"({"devices":{"total":1,"problems":{"name":"a","code":1}}})",
         "invalid type: map, expected a sequence at line 1 column 34"},
        {R"({"events":{"week_count":1,"recent":{}}})", "invalid type: map, expected a sequence at line 1 column 36"},
        // `problems` and `recent` are required lists
        {R"({"devices":{"total":1}})", "missing field `problems` at line 1 column 22"},
        {R"({"devices":{"total":1,"problems":null}})", "invalid type: null, expected a sequence at line 1 column 34"},
        {R"({"events":{"recent":[]}})", "missing field `week_count` at line 1 column 23"},
        // duplicates, even when the first was null or both are equal
        {R"({"cpu":null,"cpu":null})", "duplicate field `cpu` at line 1 column 13"},
        {R"({"gpus":[{"name":"a","name":"a"}]})", "duplicate field `name` at line 1 column 22"},
        // required fields, in declaration order
        {R"({"cpu":{"name":"a","cores":1,"threads":2,"extra":[]}})", "missing field `max_mhz` at line 1 column 52"},
        {R"({"cpu":["a",4]})", "invalid length 2, expected struct CpuInfo with 4 elements at line 1 column 14"},
        {R"({"logical_processors":[{"frequency_mhz":1}]})", "missing field `name` at line 1 column 42"},
        {R"({"baseboard":{}})", "missing field `manufacturer` at line 1 column 15"},
        {R"({"events":{"week_count":1,"recent":[{}]}})", "missing field `time` at line 1 column 38"},
        {R"({"memory":[{"manufacturer":"a","part_number":"b"}]})", "missing field `capacity_bytes` at line 1 column 49"},
        {R"({"gpus":[{"Name":"a"}]})", "missing field `name` at line 1 column 21"},
        // kinds and ranges
        {R"({"cpu":["a",4294967296,8,1]})", "invalid value: integer `4294967296`, expected u32 at line 1 column 13"},
        {R"({"cpu":["a",-1,8,1]})", "invalid value: integer `-1`, expected u32 at line 1 column 13"},
        {R"({"cpu":["a",4.0,8,1]})", "invalid type: floating point `4.0`, expected u32 at line 1 column 13"},
        {R"({"thermal_zones":[{"name":"a","celsius":null}]})", "invalid type: null, expected f64 at line 1 column 41"},
        {R"({"thermal_zones":[{"name":"a","celsius":"45"}]})",
         R"(invalid type: string "45", expected f64 at line 1 column 41)"},
        {R"({"battery_status":{"charging":1}})", "invalid type: integer `1`, expected a boolean at line 1 column 31"},
        {R"({"devices":{"total":1,"problems":[{"name":"a","code":-1}]}})",
         "invalid value: integer `-1`, expected u32 at line 1 column 54"},
        {R"({"devices":{"total":1,"problems":[{"name":"a","code":28.0}]}})",
         "invalid type: floating point `28.0`, expected u32 at line 1 column 54"},
        {R"({"devices":{"total":1,"problems":[{"name":"a","code":2.8e1}]}})",
         "invalid type: floating point `28.0`, expected u32 at line 1 column 54"},
        {R"({"devices":{"total":1,"problems":[["a"]]}})",
         "invalid length 1, expected struct DeviceProblem with 2 elements at line 1 column 39"},
        {R"({"devices":{"total":1,"problems":[["a",1,2]]}})", "trailing characters at line 1 column 42"},
        {R"({"memory":[{"manufacturer":null,"part_number":"b","capacity_bytes":1}]})",
         "invalid type: null, expected a string at line 1 column 28"},
        {R"({"disks":[{"model":"a","size_bytes":1,"temperature_celsius":2147483648}]})",
         "invalid value: integer `2147483648`, expected i32 at line 1 column 61"},
        {R"({"power_plan":5})", "invalid type: integer `5`, expected a string at line 1 column 15"},
        {R"({"battery":"x"})", R"(invalid type: string "x", expected struct BatteryHealth at line 1 column 12)"},
    };
    for (const auto& [text, message] : cases) {
        // Names the JSON text in any failure below, since every case shares the same two checks.
        SCOPED_TRACE(text);
        const auto report = SystemReport::from_json(text);
        // Ends the test at the first text wrongly accepted, as there is no error to compare then.
        // A wrong message only fails its own case and the loop goes on.
        ASSERT_FALSE(report.ok());
        EXPECT_EQ(report.error(), message);
    }
}

// The share is (design - full) / design: 50000 and 40000 give 10000 / 50000, so 20 %. A battery
// holding more than its design, 52000 for 50000, gives 0 rather than -4.
TEST(BatteryWear, IsTheLostShareOfTheDesignCapacity) {
    struct Case {
        std::optional<std::uint64_t> design;
        std::optional<std::uint64_t> full;
        std::optional<double> wear;
    };
    // An empty `wear` means no value is expected: a design of 0 would be a division by zero, and
    // either capacity missing leaves nothing to compare. A full capacity of 0 is a real reading
    // and gives 100.
    const std::vector<Case> cases = {
        {50000, 40000, 20.0}, {50000, 52000, 0.0},         {50000, 0, 100.0},          {50000, 50000, 0.0},
        {0, 40000, {}},       {std::nullopt, 40000, {}},   {50000, std::nullopt, {}},
    };
    for (const auto& c : cases) {
        // The third value stays at 300 throughout, as the expected wear depends on the two
        // capacities alone.
        const BatteryHealth health{c.design, c.full, 300};
        // A missing capacity is printed as 0, so "0 / 40000" stands for both the zero and the
        // absent design.
        SCOPED_TRACE(std::to_string(c.design.value_or(0)) + " / " + std::to_string(c.full.value_or(0)));
        const auto wear = health.wear_percent();
        // Must come first: once both sides agree on presence, testing `wear` alone makes it valid
        // to read `c.wear` too.
        ASSERT_EQ(wear.has_value(), c.wear.has_value());
        if (wear) {
            EXPECT_NEAR(*wear, *c.wear, 1e-9);
        }
    }
}

}  // namespace
}  // namespace mirabex::hal
