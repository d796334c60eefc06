// Decoders of SYSTEM_BATTERY_STATE and SYSTEM_POWER_STATUS.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "mirabex/hal/battery.h"
#include "mirabex/hal/error.h"

namespace mirabex::hal::records {

inline constexpr std::size_t battery_state_record_size = 32;
inline constexpr std::size_t power_status_record_size = 12;

// The battery's flow, charge and remaining time; fails when there is no battery or no flow.
HalResult<BatteryState> decode_battery_state(std::span<const std::uint8_t, battery_state_record_size> record);

// Remaining capacity in percent (0 to 100), absent when the maximum is 0.
std::optional<std::uint8_t> battery_percent(std::uint32_t remaining, std::uint32_t maximum);

// Seconds to whole minutes, rounded up; absent for 0 (Windows has no estimate).
std::optional<std::uint32_t> minutes_left(std::uint32_t estimated_seconds);

// ACLineStatus, BatteryFlag and BatteryLifePercent, each with 255 meaning unknown.
PowerStatus decode_power_status(std::span<const std::uint8_t, power_status_record_size> record);

// "état de la batterie indisponible (NTSTATUS 0x........)".
HalError battery_query_failed(std::int32_t status);

HalError no_battery();
HalError battery_flow_unmeasured();

}  // namespace mirabex::hal::records
