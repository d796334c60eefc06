/*
 * Checks the rows and texts that the hardware page builders make out of a SystemReport. Three
 * reports loaded from JSON feed most tests: one filled in, one without records, and one with empty
 * lists and zero values; small reports built in place cover the rest. Most tests hand expect_rows
 * a lambda that takes a text table, together with the expected label, value and source of the rows
 * in order. T(n) stands for entry n of that table, while a plain string is the same in either
 * language. Entry 81 is the value expected where a reading is missing.
 */
#include "health/hardware_sections.h"

#include <gtest/gtest.h>

#include "support/expected_rows.h"
#include "support/health_fixtures.h"

using namespace mirabex;
using namespace mirabex::ui;
using expected::Row;
using expected::T;

namespace {

// The static local is loaded on the first call and then lives until the program ends, so the case
// tables can store its address. It has two entries in its zone, memory, graphics and disk lists,
// which lets the tests check order and numbering as well as content.
const hal::SystemReport& full() {
    static const hal::SystemReport report = fixtures::report("system_report_full.json");
    return report;
}
// Has no record for the sections tested here, which is not the same as a list that was read and
// came back empty. The builders must still answer with placeholder rows, not with an empty table.
const hal::SystemReport& absent() {
    static const hal::SystemReport report = fixtures::report("system_report_absent.json");
    return report;
}
// Holds the cases between the other two: empty lists of zones and memory modules, a battery whose
// design capacity is 0, a baseboard with nothing usable in it, and a disk without a name.
const hal::SystemReport& partial() {
    static const hal::SystemReport report = fixtures::report("system_report_partial.json");
    return report;
}

// A plain string and not a T entry, so graphics rows carry this French source whatever the
// language of the text table.
constexpr const char* kGpuSource = "Registre du pilote (HardwareInformation)";

TEST(PerformanceSection, RowsForEachReport) {
    struct Case {
        const char* name;
        const hal::SystemReport* report;
        std::vector<Row> rows;
    };
    // Of the two zones in the full report, THM0_0 and CPUZ_0, this section lists just CPUZ_0, and
    // the source text changes with it: without a CPU zone the row shows entry 81 under the MSAcpi
    // class name. An empty zone list and a missing one give the same row. A graphics card has its
    // name in the label and again in the value; with no card list, the label stands alone.
    const Case cases[] = {
        {"full", &full(),
         {{T(94), "11th Gen Intel(R) Core(TM) i7-1160G7 @ 1.20GHz", "Win32_Processor"},
          {T(95), "4 / 8", "Win32_Processor"},
          {T(96), "2.11 GHz", "Win32_Processor"},
          {T(97), "Utilisation normale", "Win32_PowerPlan"},
          {T(99, " ACPI\\ThermalZone\\CPUZ_0"), "61.4 °C", "ACPI thermal zones (not available on every PC)"},
          {T(98, " Intel(R) Iris(R) Xe Graphics"), "Intel(R) Iris(R) Xe Graphics · 0 Go", kGpuSource},
          {T(98, " Microsoft Basic Display Adapter"), "Microsoft Basic Display Adapter", kGpuSource}}},
        {"no record", &absent(),
         {{T(94), T(81), "Win32_Processor"},
          {T(95), T(81), "Win32_Processor"},
          {T(96), T(81), "Win32_Processor"},
          {T(97), T(81), "Win32_PowerPlan"},
          {T(99), T(81), "MSAcpi_ThermalZoneTemperature"},
          {T(98), T(81), kGpuSource}}},
        {"empty zone list, no video memory", &partial(),
         {{T(94), "AMD Ryzen 7 PRO 5850U with Radeon Graphics", "Win32_Processor"},
          {T(95), "8 / 16", "Win32_Processor"},
          {T(96), "1.90 GHz", "Win32_Processor"},
          {T(97), T(81), "Win32_PowerPlan"},
          {T(99), T(81), "MSAcpi_ThermalZoneTemperature"},
          {T(98, " AMD Radeon(TM) Graphics"), "AMD Radeon(TM) Graphics", kGpuSource}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expected::expect_rows([&](const UiTexts& t) { return build_performance_rows(t, *c.report).rows; }, c.rows);
    }
    // Tested on the report without temperatures: the note explains the limits of the readings, so
    // it has to be there even when no zone can be shown.
    EXPECT_EQ(build_performance_rows(UiTexts::english(), absent()).note,
              "Utilization and frequency are reported by Windows. Temperatures appear only when firmware exposes a CPU "
              "zone; no per-core temperature is inferred.");
}

TEST(CpuTemperatureSection, MsrReadAndThermalZones) {
    // 64.25 is exact in binary, so printing one decimal is a true tie. It goes to the even digit,
    // which gives the 64.2 of the MSR row and not 64.3.
    const hal::HalResult<double> read_ok = 64.25;
    const hal::HalResult<double> read_failed = hal::unavailable("pilote PawnIO absent (2)");
    const Row msr{T(162), "64.2 °C", "MSR 0x1A2 / 0x19C · PawnIO (lecture seule)"};
    const Row thm0{"ACPI\\ThermalZone\\THM0_0", "52.1 °C", "MSAcpi_ThermalZoneTemperature"};
    const Row cpuz{"ACPI\\ThermalZone\\CPUZ_0", "61.4 °C", "MSAcpi_ThermalZoneTemperature"};
    struct Case {
        const char* name;
        const hal::SystemReport* report;
        const hal::HalResult<double>* temperature;
        std::vector<Row> rows;
        bool failed_note;
    };
    // A good read puts the MSR row ahead of the zones. Both zones are listed here, THM0_0
    // included, unlike in the performance section. After a failed read the MSR row is left out and
    // not replaced by a placeholder; the placeholder row with entry 82 is expected when there is
    // no zone to show either.
    const Case cases[] = {
        {"read and two zones: the MSR row first", &full(), &read_ok, {msr, thm0, cpuz}, false},
        {"read, no zone list", &absent(), &read_ok, {msr}, false},
        {"read, empty zone list", &partial(), &read_ok, {msr}, false},
        {"failed, zones remain", &full(), &read_failed, {thm0, cpuz}, true},
        {"failed and no zone", &partial(), &read_failed, {{T(82), T(81), ""}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expected::expect_rows(
            [&](const UiTexts& t) { return build_cpu_temperature_rows(t, *c.report, *c.temperature).rows; }, c.rows);
        const std::string fr = build_cpu_temperature_rows(UiTexts::french(), *c.report, *c.temperature).note;
        const std::string en = build_cpu_temperature_rows(UiTexts::english(), *c.report, *c.temperature).note;
        const std::string zones_fr(UiTexts::french()[161]);
        const std::string zones_en(UiTexts::english()[161]);
        // After a failure the note has three parts: the cause, the announced fallback and the
        // usual zone text, entry 161, which stands by itself after a good read. The error text is
        // inserted untranslated, so the English note keeps the French words "ressource non
        // disponible".
        if (c.failed_note) {
            EXPECT_EQ(fr, "Température CPU par MSR indisponible : ressource non disponible : pilote PawnIO absent (2). "
                          "Repli sur les zones ACPI ci-dessous. " + zones_fr);
            EXPECT_EQ(en, "CPU temperature via MSR unavailable: ressource non disponible : pilote PawnIO absent (2). "
                          "Falling back to the ACPI zones below. " + zones_en);
        } else {
            EXPECT_EQ(fr, zones_fr);
            EXPECT_EQ(en, zones_en);
        }
    }
}

TEST(BatterySection, PowerStatusAndBatteryRecord) {
    using P = std::optional<hal::PowerStatus>;
    const std::string status = "GetSystemPowerStatus";
    const std::string record = "BatteryStaticData, BatteryFullChargedCapacity, BatteryCycleCount";
    // A ratio of 45600 / 57000 = 0.8 means a wear of 20 %. In doubles, 1 - 0.8 falls slightly
    // below 0.2, so a text that truncated could read 19 %; the value has to be rounded. The empty
    // third field is the cycle count.
    hal::SystemReport exact_wear;
    exact_wear.battery = hal::BatteryHealth{57000, 45600, std::nullopt};
    struct Case {
        const char* name;
        P power;
        const hal::SystemReport* report;
        std::vector<Row> rows;
    };
    // PowerStatus holds the mains state, the battery's presence and the charge percentage, and
    // each can be unknown on its own. Mains gives entry 84 or 85, presence gives 88 or 89, and
    // unknown gives 81 in both rows. The power rows and the record rows come from separate inputs,
    // so losing one must leave the other intact. A design capacity of 0 is still printed as 0.0
    // Wh, but the wear, which would divide by it, becomes entry 81.
    const Case cases[] = {
        {"full charge on mains", hal::PowerStatus{true, true, 100}, &full(),
         {{T(83), T(84), status}, {T(86), T(88), status}, {T(87), "100 %", status},
          {T(153), "48.0 Wh", record}, {T(154), "42.0 Wh", record}, {T(155), "13 %", record}, {T(156), "212", record}}},
        {"status unreadable", P{}, &full(),
         {{T(83), T(81), status}, {T(86), T(81), status}, {T(87), T(81), status},
          {T(153), "48.0 Wh", record}, {T(154), "42.0 Wh", record}, {T(155), "13 %", record}, {T(156), "212", record}}},
        {"on battery, states unknown to Windows, no battery record", hal::PowerStatus{false, std::nullopt, 7}, &absent(),
         {{T(83), T(85), status}, {T(86), T(81), status}, {T(87), "7 %", status},
          {T(153), T(81), record}, {T(154), T(81), record}, {T(155), T(81), record}, {T(156), T(81), record}}},
        {"no battery, design capacity 0", hal::PowerStatus{std::nullopt, false, std::nullopt}, &partial(),
         {{T(83), T(81), status}, {T(86), T(89), status}, {T(87), T(81), status},
          {T(153), "0.0 Wh", record}, {T(154), "45.6 Wh", record}, {T(155), T(81), record}, {T(156), T(81), record}}},
        {"wear of exactly 20 %", hal::PowerStatus{true, true, 80}, &exact_wear,
         {{T(83), T(84), status}, {T(86), T(88), status}, {T(87), "80 %", status},
          {T(153), "57.0 Wh", record}, {T(154), "45.6 Wh", record}, {T(155), "20 %", record}, {T(156), T(81), record}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expected::expect_rows([&](const UiTexts& t) { return build_battery_rows(t, c.power, *c.report).rows; }, c.rows);
        EXPECT_EQ(build_battery_rows(UiTexts::french(), c.power, *c.report).note, "");
    }
}

TEST(PnpAndSystemLogSections, RecordsPresentEmptyAndAbsent) {
    const std::string pnp = "Win32_PnPEntity";
    const std::string log = "Journal System (7 jours)";
    // Two counts come first, and the second, 2, matches the two device rows below it. Those rows
    // use the device name as label and append the problem code to entry 159.
    expected::expect_rows([](const UiTexts& t) { return build_pnp_rows(t, full()).rows; },
                          {{T(157), "187", pnp},
                           {T(158), "2", pnp},
                           {"Lecteur d'empreintes digitales", T(159, " 28"), pnp},
                           {"USB Composite Device", T(159, " 43"), pnp}});
    expected::expect_rows([](const UiTexts& t) { return build_pnp_rows(t, partial()).rows; },
                          {{T(157), "142", pnp}, {T(158), "0", pnp}});
    // A missing record gives one placeholder row with an empty source, whereas an empty list keeps
    // its source and a count of 0. This keeps "nothing found" apart from "could not be read".
    expected::expect_rows([](const UiTexts& t) { return build_pnp_rows(t, absent()).rows; }, {{T(82), T(81), ""}});

    // The count is 3 but two event rows follow, so it must not be computed from the rows shown. A
    // label joins the time, the provider and the event number; the message becomes the value.
    expected::expect_rows(
        [](const UiTexts& t) { return build_system_event_rows(t, full()).rows; },
        {{T(160), "3", log},
         {"2025-03-06 23:00 · Microsoft-Windows-Kernel-Power (41)", "Le système a redémarré sans arrêt correct préalable.",
          log},
         {"2025-03-05 08:12 · disk (51)", "Une erreur a été détectée sur le périphérique \\Device\\Harddisk0\\DR0.", log}});
    expected::expect_rows([](const UiTexts& t) { return build_system_event_rows(t, partial()).rows; },
                          {{T(160), "0", log}});
    expected::expect_rows([](const UiTexts& t) { return build_system_event_rows(t, absent()).rows; },
                          {{T(82), T(81), ""}});
    for (const auto* report : {&full(), &partial(), &absent()}) {
        EXPECT_EQ(build_pnp_rows(UiTexts::french(), *report).note, "");
        EXPECT_EQ(build_system_event_rows(UiTexts::french(), *report).note, "");
    }
}

TEST(HardwareLists, SummaryAndSystemPage) {
    // Items of a list are numbered from 1 by a suffix on their text entry. These rows are shared
    // by the summary and the system page, so both must format a device in the same way.
    const Row memory1{T(38, " 1"), "Samsung K4UBE3D4AA-MGCL · 8 Go · DDR4 · 4267 MHz", "Win32_PhysicalMemory"};
    const Row memory2{T(38, " 2"), "Micron MT53E1G32D2NP-046 · 8 Go · 3733 MHz (max 4267)", "Win32_PhysicalMemory"};
    const Row gpu1{T(39, " 1"), "Intel(R) Iris(R) Xe Graphics · 0 Go", kGpuSource};
    const Row gpu2{T(39, " 2"), "Microsoft Basic Display Adapter", kGpuSource};
    const Row disk1{T(40, " 1"), "SAMSUNG MZVLB1T0HBLR-000L7 · 1.0 To · SSD", "Get-PhysicalDisk"};
    const Row disk2{T(40, " 2"), "WD Elements 25A2 · 500 Go · HDD", "Get-PhysicalDisk"};
    const Row cpu{T(36), "11th Gen Intel(R) Core(TM) i7-1160G7 @ 1.20GHz", "Win32_Processor"};
    // A missing processor keeps its source, while a missing list loses both its number and its
    // source. Entry 95, the core and thread counts, has no row at all here, although the
    // performance section shows it with entry 81.
    const std::vector<Row> none = {{T(36), T(81), "Win32_Processor"}, {T(38), T(81), ""}, {T(39), T(81), ""},
                                   {T(40), T(81), ""}};

    expected::expect_rows([](const UiTexts& t) { return build_hardware_summary_rows(t, full()).rows; },
                          {cpu, {T(95), "4 / 8", "Win32_Processor"}, memory1, memory2, gpu1, gpu2, disk1, disk2});
    expected::expect_rows([](const UiTexts& t) { return build_hardware_summary_rows(t, absent()).rows; }, none);
    EXPECT_EQ(build_hardware_summary_rows(UiTexts::french(), full()).note, "");

    // The system page has the baseboard in second place, where the summary has entry 95; the
    // device rows after it are the same. This builder returns the rows themselves, without a note
    // beside them.
    expected::expect_rows([](const UiTexts& t) { return build_system_hardware_rows(t, full()); },
                          {cpu, {T(37), "LENOVO · 20UN005QFR", "Win32_BaseBoard"}, memory1, memory2, gpu1, gpu2, disk1,
                           disk2});
    expected::expect_rows([](const UiTexts& t) { return build_system_hardware_rows(t, absent()); },
                          {{T(36), T(81), "Win32_Processor"}, {T(37), T(81), "Win32_BaseBoard"}, {T(38), T(81), ""},
                           {T(39), T(81), ""}, {T(40), T(81), ""}});
    // Placeholder maker, blank product: nothing left to show.
    expected::expect_rows(
        [](const UiTexts& t) { return build_system_hardware_rows(t, partial()); },
        {{T(36), "AMD Ryzen 7 PRO 5850U with Radeon Graphics", "Win32_Processor"},
         {T(37), T(81), "Win32_BaseBoard"},
         {T(38), T(81), ""},
         {T(39, " 1"), "AMD Radeon(TM) Graphics", kGpuSource},
         {T(40, " 1"), " · 1000 Go", "Get-PhysicalDisk"},
         {T(40, " 2"), "Virtual Disk · 1.0 To", "Get-PhysicalDisk"},
         {T(40, " 3"), "Optane · 118 Go", "Get-PhysicalDisk"}});
}

TEST(HardwareLists, MotherboardKeepsWhatCleaningLeaves) {
    struct Case {
        std::string manufacturer, product;
        expected::Text value;
    };
    // Each part is trimmed and dropped if it is blank or a filler such as "Default string", "N/A"
    // or "not applicable". The separator goes in when both parts remain, and entry 81 takes over
    // when neither does.
    const Case cases[] = {
        {" LENOVO ", "20UN005QFR", "LENOVO · 20UN005QFR"},
        {"Default string", "X570 AORUS", "X570 AORUS"},
        {"ASUSTeK", "not applicable", "ASUSTeK"},
        {"N/A", "", T(81)},
    };
    for (const Case& c : cases) {
        hal::SystemReport report;
        report.baseboard = hal::Baseboard{c.manufacturer, c.product};
        for (const UiTexts* texts : {&UiTexts::french(), &UiTexts::english()}) {
            // Index 1 relies on the processor row coming first even though this report has no
            // processor. The index is not range-checked, so a change in row order has to be
            // followed here.
            EXPECT_EQ(build_system_hardware_rows(*texts, report)[1].value, c.value.in(*texts)) << c.manufacturer;
        }
    }
}

TEST(DeviceTexts, MemoryDiskAndGraphicsLines) {
    using U32 = std::optional<std::uint32_t>;
    using S = std::optional<std::string>;
    // Memory and graphics sizes are counted in units of 2^30 bytes, the disks below in powers of
    // ten, although both print "Go".
    constexpr std::uint64_t GiB = 1ULL << 30;
    struct ModuleCase {
        hal::MemoryModule module;
        std::string text;
    };
    // The two numbers after the size are the maximum speed and the current one: 3200 and 2667
    // print as "2667 MHz (max 3200)", equal values print once, and a lone value stands without
    // remark. Blank names leave no separator behind, so such a module starts with its size.
    const ModuleCase modules[] = {
        {{"ACME", "PN-1", 8 * GiB, 3200, 2667, "DDR4"}, "ACME PN-1 · 8 Go · DDR4 · 2667 MHz (max 3200)"},
        {{"", "  ", 16 * GiB, 3200, 3200, "DDR5"}, "16 Go · DDR5 · 3200 MHz"},
        {{" Kingston ", "", 4 * GiB, U32{}, 2400, S{}}, "Kingston · 4 Go · 2400 MHz"},
        {{"", "HMA81GS6", 8 * GiB, 2666, U32{}, S{}}, "HMA81GS6 · 8 Go · 2666 MHz"},
        {{"", "", GiB + GiB / 2, U32{}, U32{}, S{}}, "2 Go"},  // 1.5 rounds away from zero
        {{"", "", 0, U32{}, U32{}, S{}}, "0 Go"},
    };
    for (const ModuleCase& c : modules) EXPECT_EQ(memory_module_text(c.module), c.text);

    struct DiskCase {
        hal::Disk disk;
        std::string text;
    };
    // The unit changes at 10^12 bytes and is chosen from the raw size: one byte less rounds to
    // 1000 Go and is not moved up to 1.0 To. The type is shown for "SSD" and "HDD" as spelled
    // here; "ssd", "SCM" and "Unspecified" are left out. Unlike a module, a disk without a name
    // keeps its leading separator.
    const DiskCase disks[] = {
        {{"  Samsung SSD 980  ", 1'000'000'000'000ULL, "SSD"}, "Samsung SSD 980 · 1.0 To · SSD"},
        {{"WDC", 999'999'999'999ULL, "HDD"}, "WDC · 1000 Go · HDD"},
        {{"Crucial", 500'107'862'016ULL, "ssd"}, "Crucial · 500 Go"},
        {{"Optane", 118'410'444'800ULL, "SCM"}, "Optane · 118 Go"},
        {{"Big", 18'000'000'000'000ULL, S{}}, "Big · 18.0 To"},
        {{"", 0, "Unspecified"}, " · 0 Go"},
        {{"Tie", 1'250'000'000'000ULL, S{}}, "Tie · 1.2 To"},  // an exact tie goes to the even digit
    };
    for (const DiskCase& c : disks) EXPECT_EQ(disk_text(c.disk), c.text);

    // A size of 0 is left out just like a missing one. The name passes through untrimmed, unlike
    // the names of modules and disks.
    EXPECT_EQ(graphics_text({"NVIDIA GeForce MX450", 2 * GiB}), "NVIDIA GeForce MX450 · 2 Go");
    EXPECT_EQ(graphics_text({" Radeon ", 0}), " Radeon ");
    EXPECT_EQ(graphics_text({"Basic", std::nullopt}), "Basic");
}

TEST(HardwareSummaryTexts, ProcessorMemoryGraphics) {
    // The memory text gives the sum of the modules, 8 + 8 Go, then their number and a type. The
    // graphics text joins the card names with " + " and leaves out their sizes.
    EXPECT_EQ(build_hardware_summary_texts(UiTexts::french(), full()),
              (HardwareSummaryTexts{"11th Gen Intel(R) Core(TM) i7-1160G7 @ 1.20GHz", "16 Go · 2 barrette(s) · DDR4",
                                    "Intel(R) Iris(R) Xe Graphics + Microsoft Basic Display Adapter"}));
    for (const UiTexts* texts : {&UiTexts::french(), &UiTexts::english()}) {
        const std::string na(texts->operator[](81));
        EXPECT_EQ(build_hardware_summary_texts(*texts, absent()), (HardwareSummaryTexts{na, na, na}));
        EXPECT_EQ(build_hardware_summary_texts(*texts, partial()).memory, na);  // an empty list
    }
    hal::SystemReport later_type;
    // The first module has no type, so DDR3 comes from the second: a module without a type is
    // passed over. "barrette(s)" stays French in the English text too.
    later_type.memory = std::vector<hal::MemoryModule>{{"A", "1", 4ULL << 30, {}, {}, {}}, {"B", "2", 4ULL << 30, {}, {}, "DDR3"}};
    later_type.gpus = std::vector<hal::GpuInfo>{hal::GpuInfo{"One", std::nullopt}};
    const auto texts = build_hardware_summary_texts(UiTexts::english(), later_type);
    EXPECT_EQ(texts.memory, "8 Go · 2 barrette(s) · DDR3");
    EXPECT_EQ(texts.graphics, "One");
    // Modules of two types: the summary names the first module's.
    hal::SystemReport mixed;
    mixed.memory = std::vector<hal::MemoryModule>{{"A", "1", 8ULL << 30, {}, {}, "DDR5"}, {"B", "2", 8ULL << 30, {}, {}, "DDR4"}};
    EXPECT_EQ(build_hardware_summary_texts(UiTexts::french(), mixed).memory, "16 Go · 2 barrette(s) · DDR5");
}

// Two modules of 2^63 + 4 GiB: a sum that wraps would come to a plausible 8 Go.
TEST(HardwareLists, SizesOfAHostileReportDoNotWrap) {
    constexpr std::uint64_t huge = (1ULL << 63) + (4ULL << 30);
    hal::SystemReport report;
    report.memory = std::vector<hal::MemoryModule>{{"", "", huge, {}, {}, {}}, {"", "", huge, {}, {}, {}}};
    // The exact total, 2^64 + 2^33 bytes, would be 17179869192 Go. The expected figure is 2^64 /
    // 2^30 = 17179869184, which is what a sum held at the largest 64-bit value rounds to.
    EXPECT_EQ(build_hardware_summary_texts(UiTexts::french(), report).memory, "17179869184 Go · 2 barrette(s)");
}

}  // namespace
