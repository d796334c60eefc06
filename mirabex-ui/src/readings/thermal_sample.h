// One reading of the sampling thread, taken every 5 s; every value may be missing (all of them
// when the system report failed that time).
#pragma once

#include <cstdint>
#include <optional>

namespace mirabex::ui {

struct ThermalSample {
    // The hottest processor thermal zone, else the CPU package temperature read by MSR.
    std::optional<double> temperature_c;
    // Means over the logical processors that report the value.
    std::optional<double> frequency_mhz;
    std::optional<double> load_percent;
    std::optional<double> performance_percent;  // of the nominal frequency
    std::optional<std::uint32_t> discharge_rate_mw;
    std::optional<bool> discharging;

    friend bool operator==(const ThermalSample&, const ThermalSample&) = default;
};

}  // namespace mirabex::ui
