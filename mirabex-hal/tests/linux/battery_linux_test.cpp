#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <nlohmann/json.hpp>

#include "linux/battery_linux.h"
#include "linux/system_report_linux.h"
#include "support/temp_dir.h"

namespace mirabex::hal::linux_backend {
namespace {

// The readings as text for a failure's message (other tests' printers of these types would
// clash with a PrintTo of this file's own).
std::string describe(const BatteryState& s) {
    return std::to_string(s.discharge_watts) + " W, percent " + (s.percent ? std::to_string(*s.percent) : "none") +
           ", minutes " + (s.minutes_left ? std::to_string(*s.minutes_left) : "none") +
           (s.charging ? ", charging" : "");
}

std::string describe(const PowerStatus& s) {
    const auto flag = [](std::optional<bool> b) { return b ? (*b ? "true" : "false") : "none"; };
    return std::string("mains ") + flag(s.ac_online) + ", battery " + flag(s.battery_present) + ", percent " +
           (s.percent ? std::to_string(*s.percent) : "none");
}

// A Linux user is sent to the power-supply class, never to Windows.
TEST(LinuxBatteryTexts, NameThePowerSupplyClass) {
    EXPECT_EQ(no_system_battery(),
              HalError::unavailable("aucune batterie : la classe power_supply du noyau n'expose aucune batterie système"));
    EXPECT_EQ(battery_flow_unmeasured(),
              HalError::unavailable("batterie sur secteur : consommation non mesurée par la classe power_supply du noyau"));
}

// One power-supply class as the kernel shows it, and what each reader makes of it: the battery
// state, the power status, and the battery record of the system report (its capacities, from
// the first system battery).
struct SupplyTree {
    const char* name;
    bool class_folder;
    std::vector<std::pair<const char*, const char*>> supplies;  // folder, uevent
    HalResult<BatteryState> state;
    PowerStatus status;
    const char* battery_record;  // nullptr: the report has none
};

TEST(PowerSupplyTree, WhatEachTreeGives) {
    const SupplyTree trees[] = {
        {"no power-supply folder", false, {}, fail(no_system_battery()), PowerStatus{}, nullptr},
        {"an empty folder", true, {}, fail(no_system_battery()), PowerStatus{std::nullopt, false, std::nullopt}, nullptr},
        {"two batteries count as one, a mouse's battery not at all", true,
         {{"AC", "POWER_SUPPLY_NAME=AC\nPOWER_SUPPLY_TYPE=Mains\nPOWER_SUPPLY_ONLINE=0\n"},
          {"BAT0",
           "POWER_SUPPLY_NAME=BAT0\nPOWER_SUPPLY_TYPE=Battery\nPOWER_SUPPLY_STATUS=Discharging\n"
           "POWER_SUPPLY_PRESENT=1\nPOWER_SUPPLY_POWER_NOW=6000000\nPOWER_SUPPLY_ENERGY_NOW=20000000\n"
           "POWER_SUPPLY_ENERGY_FULL=40000000\nPOWER_SUPPLY_CAPACITY=50\n"},
          {"BAT1",
           "POWER_SUPPLY_NAME=BAT1\nPOWER_SUPPLY_TYPE=Battery\nPOWER_SUPPLY_STATUS=Discharging\n"
           "POWER_SUPPLY_CURRENT_NOW=500000\nPOWER_SUPPLY_VOLTAGE_NOW=12000000\nPOWER_SUPPLY_CHARGE_NOW=1000000\n"
           "POWER_SUPPLY_CHARGE_FULL=2000000\nPOWER_SUPPLY_VOLTAGE_MIN_DESIGN=10000000\n"},
          {"hidpp_battery_0", "POWER_SUPPLY_TYPE=Battery\nPOWER_SUPPLY_SCOPE=Device\nPOWER_SUPPLY_POWER_NOW=99000000\n"}},
         // 6 W + 0.5 A x 12 V; (20 + 10) of (40 + 20) Wh; 30 Wh at 12 W.
         BatteryState{12.0, 50, 150, false}, PowerStatus{false, true, 50},
         nullptr},  // BAT0 gives no design capacity
        {"charging, the flow given as a negative power", true,
         {{"ADP1", "POWER_SUPPLY_TYPE=Mains\nPOWER_SUPPLY_ONLINE=1\n"},
          {"BAT0",
           "POWER_SUPPLY_TYPE=Battery\nPOWER_SUPPLY_STATUS=Charging\nPOWER_SUPPLY_POWER_NOW=-25000000\n"
           "POWER_SUPPLY_CAPACITY=81\n"}},
         BatteryState{25.0, 81, std::nullopt, true}, PowerStatus{true, true, 81}, nullptr},
        {"full on mains: no flow to show", true,
         {{"ADP1", "POWER_SUPPLY_TYPE=Mains\nPOWER_SUPPLY_ONLINE=1\n"},
          {"BAT0", "POWER_SUPPLY_TYPE=Battery\nPOWER_SUPPLY_STATUS=Full\nPOWER_SUPPLY_POWER_NOW=0\n"}},
         fail(battery_flow_unmeasured()), PowerStatus{true, true, std::nullopt}, nullptr},
        // Charges in µAh turn into energies at the design voltage, not at the present one
        // (12 V here): 2.5, 4 and 5 Ah at 11.1 V are 27.75, 44.4 and 55.5 Wh.
        {"a battery that reports charges only", true,
         {{"AC", "POWER_SUPPLY_TYPE=Mains\nPOWER_SUPPLY_ONLINE=0\n"},
          {"BAT0",
           "POWER_SUPPLY_TYPE=Battery\nPOWER_SUPPLY_STATUS=Discharging\nPOWER_SUPPLY_PRESENT=1\n"
           "POWER_SUPPLY_CYCLE_COUNT=87\nPOWER_SUPPLY_VOLTAGE_MIN_DESIGN=11100000\n"
           "POWER_SUPPLY_VOLTAGE_NOW=12000000\nPOWER_SUPPLY_CURRENT_NOW=800000\n"
           "POWER_SUPPLY_CHARGE_FULL_DESIGN=5000000\nPOWER_SUPPLY_CHARGE_FULL=4000000\n"
           "POWER_SUPPLY_CHARGE_NOW=2500000\n"}},
         // 0.8 A x 12 V; 27.75 of 44.4 Wh is 62.5 %; 27.75 Wh at 9.6 W is 10406 s.
         BatteryState{9.6, 63, 174, false}, PowerStatus{false, true, 63},
         R"({"design_mwh":55500,"full_mwh":44400,"cycles":87})"},
        // The kernel's own estimate, in seconds, wins over energy / power (20 Wh at 10 W: 120 min).
        {"the kernel's time to empty", true,
         {{"BAT0",
           "POWER_SUPPLY_TYPE=Battery\nPOWER_SUPPLY_STATUS=Discharging\nPOWER_SUPPLY_POWER_NOW=10000000\n"
           "POWER_SUPPLY_ENERGY_FULL_DESIGN=50000000\nPOWER_SUPPLY_ENERGY_FULL=40000000\n"
           "POWER_SUPPLY_ENERGY_NOW=20000000\nPOWER_SUPPLY_TIME_TO_EMPTY_NOW=5430\n"}},
         BatteryState{10.0, 50, 91, false}, PowerStatus{std::nullopt, true, 50},
         R"({"design_mwh":50000,"full_mwh":40000,"cycles":null})"},
        // A time to empty of 0 while discharging is no estimate: energy / power stands in (20 Wh
        // at 10 W: 120 min).
        {"a time to empty of 0", true,
         {{"BAT0",
           "POWER_SUPPLY_TYPE=Battery\nPOWER_SUPPLY_STATUS=Discharging\nPOWER_SUPPLY_POWER_NOW=10000000\n"
           "POWER_SUPPLY_ENERGY_FULL=40000000\nPOWER_SUPPLY_ENERGY_NOW=20000000\n"
           "POWER_SUPPLY_TIME_TO_EMPTY_NOW=0\n"}},
         BatteryState{10.0, 50, 120, false}, PowerStatus{std::nullopt, true, 50}, nullptr},
        // The time to full is no time left on the battery.
        {"the kernel's time to full while charging", true,
         {{"AC", "POWER_SUPPLY_TYPE=Mains\nPOWER_SUPPLY_ONLINE=1\n"},
          {"BAT0",
           "POWER_SUPPLY_TYPE=Battery\nPOWER_SUPPLY_STATUS=Charging\nPOWER_SUPPLY_POWER_NOW=15000000\n"
           "POWER_SUPPLY_VOLTAGE_MIN_DESIGN=11400000\nPOWER_SUPPLY_CHARGE_FULL_DESIGN=4000000\n"
           "POWER_SUPPLY_CHARGE_FULL=3000000\nPOWER_SUPPLY_CHARGE_NOW=1500000\n"
           "POWER_SUPPLY_TIME_TO_FULL_NOW=2700\n"}},
         BatteryState{15.0, 50, std::nullopt, true}, PowerStatus{true, true, 50},
         R"({"design_mwh":45600,"full_mwh":34200,"cycles":null})"},
    };
    for (const SupplyTree& tree : trees) {
        SCOPED_TRACE(tree.name);
        testing::TempDir root;
        const LinuxRoots roots{root.path() + "/sys", root.path() + "/proc", root.path() + "/dev", root.path() + "/run"};
        const std::filesystem::path base = roots.sys + "/class/power_supply";
        if (tree.class_folder) std::filesystem::create_directories(base);
        for (const auto& [name, uevent] : tree.supplies) {
            std::filesystem::create_directories(base / name);
            std::ofstream(base / name / "uevent") << uevent;
        }

        const auto supplies = read_power_supplies(roots);
        ASSERT_EQ(supplies.has_value(), tree.class_folder);
        const auto state = battery_state_from(supplies.value_or(std::vector<PowerSupply>{}));
        ASSERT_EQ(state.ok(), tree.state.ok()) << (state.ok() ? "" : hal_error_display(state.error()));
        if (state.ok()) {
            EXPECT_EQ(*state, *tree.state) << describe(*state) << " instead of " << describe(*tree.state);
        } else {
            EXPECT_EQ(state.error(), tree.state.error());
        }
        const PowerStatus status = power_status_from(supplies);
        EXPECT_EQ(status, tree.status) << describe(status) << " instead of " << describe(tree.status);

        const auto report = nlohmann::ordered_json::parse(collect_system_report_json(roots));
        if (tree.battery_record == nullptr) {
            EXPECT_FALSE(report.contains("battery")) << report.dump();
        } else {
            EXPECT_EQ(report.value("battery", nlohmann::ordered_json()).dump(), tree.battery_record);
        }
    }
}

}  // namespace
}  // namespace mirabex::hal::linux_backend
