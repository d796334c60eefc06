// Battery and mains readings from /sys/class/power_supply.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mirabex/hal/roots.h"
#include "mirabex/hal/battery.h"
#include "mirabex/hal/error.h"

namespace mirabex::hal::linux_backend {

// One supply, from its uevent file (values in the kernel's µW, µA, µV, µWh, µAh, seconds).
struct PowerSupply {
    std::string name;
    std::string type;    // "Battery", "Mains", "USB", ...
    std::string scope;   // "Device" for a mouse or headset battery
    std::string status;  // "Charging", "Discharging", "Full", "Not charging", ...
    std::optional<std::int64_t> present, online, capacity, cycle_count;
    std::optional<std::int64_t> power_now, current_now, voltage_now, voltage_min_design;
    std::optional<std::int64_t> energy_now, energy_full, energy_full_design;
    std::optional<std::int64_t> charge_now, charge_full, charge_full_design;
    std::optional<std::int64_t> time_to_empty_now;

    bool is_system_battery() const;
    // Power flow in watts, whatever its direction.
    std::optional<double> watts() const;
    // Energies in µWh, from the energy or the charge attributes.
    std::optional<double> energy_now_uwh() const;
    std::optional<double> energy_full_uwh() const;
    std::optional<double> energy_full_design_uwh() const;
};

PowerSupply parse_power_supply_uevent(std::string_view text);

// Every supply under <sys>/class/power_supply; absent when the folder itself is unreadable.
std::optional<std::vector<PowerSupply>> read_power_supplies(const LinuxRoots& roots);

// What the kernel's power-supply class lacks, said the way a Linux user can check it.
HalError no_system_battery();
HalError battery_flow_unmeasured();

HalResult<BatteryState> battery_state_from(const std::vector<PowerSupply>& supplies);
PowerStatus power_status_from(const std::optional<std::vector<PowerSupply>>& supplies);

}  // namespace mirabex::hal::linux_backend
