// Battery flow and charge, and the power supply status.
#pragma once

#include <cstdint>
#include <optional>

namespace mirabex::hal {

struct BatteryState {
    double discharge_watts = 0.0;
    // nullopt means no value, which stays distinct from 0 percent.
    std::optional<std::uint8_t> percent;
    std::optional<std::uint32_t> minutes_left;
    bool charging = false;
    // Compares the watts exactly, without tolerance.
    friend bool operator==(const BatteryState&, const BatteryState&) = default;
};

struct PowerStatus {
    // Three states: true, false, or nullopt when unknown, so test has_value() before the value.
    std::optional<bool> ac_online;
    std::optional<bool> battery_present;
    std::optional<std::uint8_t> percent;
    friend bool operator==(const PowerStatus&, const PowerStatus&) = default;
};

}  // namespace mirabex::hal
