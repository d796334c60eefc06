#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "linux/battery_linux.h"
#include "support/temp_dir.h"

namespace mirabex::hal::linux_backend {
namespace {

class PowerSupplyTree : public ::testing::Test {
protected:
    void supply(const std::string& name, const std::string& uevent) {
        const auto dir = std::filesystem::path(roots.sys) / "class/power_supply" / name;
        std::filesystem::create_directories(dir);
        std::ofstream(dir / "uevent") << uevent;
    }
    std::optional<std::vector<PowerSupply>> read() { return read_power_supplies(roots); }

    testing::TempDir root;
    LinuxRoots roots{root.path() + "/sys", root.path() + "/proc", root.path() + "/dev", root.path() + "/run"};
};

// A Linux user is sent to the power-supply class, never to Windows.
TEST(LinuxBatteryTexts, NameThePowerSupplyClass) {
    EXPECT_EQ(no_system_battery(),
              HalError::unavailable("aucune batterie : la classe power_supply du noyau n'expose aucune batterie système"));
    EXPECT_EQ(battery_flow_unmeasured(),
              HalError::unavailable("batterie sur secteur : consommation non mesurée par la classe power_supply du noyau"));
}

TEST_F(PowerSupplyTree, NoFolderAndEmptyFolder) {
    EXPECT_EQ(power_status_from(read()), PowerStatus{});
    std::filesystem::create_directories(roots.sys + "/class/power_supply");
    EXPECT_EQ(power_status_from(read()), (PowerStatus{std::nullopt, false, std::nullopt}));
    EXPECT_EQ(battery_state_from(*read()).error(), no_system_battery());
}

TEST_F(PowerSupplyTree, TwoBatteriesCountAsOne) {
    supply("AC", "POWER_SUPPLY_NAME=AC\nPOWER_SUPPLY_TYPE=Mains\nPOWER_SUPPLY_ONLINE=0\n");
    supply("BAT0",
           "POWER_SUPPLY_NAME=BAT0\nPOWER_SUPPLY_TYPE=Battery\nPOWER_SUPPLY_STATUS=Discharging\n"
           "POWER_SUPPLY_PRESENT=1\nPOWER_SUPPLY_POWER_NOW=6000000\nPOWER_SUPPLY_ENERGY_NOW=20000000\n"
           "POWER_SUPPLY_ENERGY_FULL=40000000\nPOWER_SUPPLY_CAPACITY=50\n");
    supply("BAT1",
           "POWER_SUPPLY_NAME=BAT1\nPOWER_SUPPLY_TYPE=Battery\nPOWER_SUPPLY_STATUS=Discharging\n"
           "POWER_SUPPLY_CURRENT_NOW=500000\nPOWER_SUPPLY_VOLTAGE_NOW=12000000\nPOWER_SUPPLY_CHARGE_NOW=1000000\n"
           "POWER_SUPPLY_CHARGE_FULL=2000000\nPOWER_SUPPLY_VOLTAGE_MIN_DESIGN=10000000\n");
    // A wireless mouse is no system battery.
    supply("hidpp_battery_0", "POWER_SUPPLY_TYPE=Battery\nPOWER_SUPPLY_SCOPE=Device\nPOWER_SUPPLY_POWER_NOW=99000000\n");

    auto state = battery_state_from(*read());
    ASSERT_TRUE(state.ok()) << hal_error_display(state.error());
    EXPECT_DOUBLE_EQ(state->discharge_watts, 12.0);  // 6 W + 0.5 A x 12 V
    EXPECT_EQ(state->percent, 50);                  // (20 + 10) of (40 + 20) Wh
    EXPECT_EQ(state->minutes_left, 150u);           // 30 Wh at 12 W
    EXPECT_FALSE(state->charging);
    EXPECT_EQ(power_status_from(read()), (PowerStatus{false, true, 50}));
}

TEST_F(PowerSupplyTree, ChargingAndIdleBatteries) {
    supply("ADP1", "POWER_SUPPLY_TYPE=Mains\nPOWER_SUPPLY_ONLINE=1\n");
    supply("BAT0",
           "POWER_SUPPLY_TYPE=Battery\nPOWER_SUPPLY_STATUS=Charging\nPOWER_SUPPLY_POWER_NOW=-25000000\n"
           "POWER_SUPPLY_CAPACITY=81\n");
    auto state = battery_state_from(*read());
    ASSERT_TRUE(state.ok());
    EXPECT_EQ(*state, (BatteryState{25.0, 81, std::nullopt, true}));
    EXPECT_EQ(power_status_from(read()), (PowerStatus{true, true, 81}));

    supply("BAT0", "POWER_SUPPLY_TYPE=Battery\nPOWER_SUPPLY_STATUS=Full\nPOWER_SUPPLY_POWER_NOW=0\n");
    EXPECT_EQ(battery_state_from(*read()).error(), battery_flow_unmeasured());
}

}  // namespace
}  // namespace mirabex::hal::linux_backend
