// HardwareProvider: the nine operations through which the graphical program samples the machine.
#pragma once

#include <cstdint>
#include <vector>

#include "mirabex/hal/battery.h"
#include "mirabex/hal/counters.h"
#include "mirabex/hal/error.h"
#include "mirabex/hal/keyboard.h"
#include "mirabex/hal/system_report.h"

namespace mirabex::hal {

class HardwareProvider {
public:
    virtual ~HardwareProvider() = default;

    virtual HalResult<MemoryStatus> read_memory_status() = 0;                 // slot 1
    virtual HalResult<SystemTimes> read_system_times() = 0;                   // slot 2
    virtual HalResult<std::vector<CoreCounters>> read_per_core_counters() = 0;  // slot 3
    virtual HalResult<double> read_gpu_utilization() = 0;                     // slot 4
    virtual HalResult<BatteryState> read_battery_state() = 0;                 // slot 5
    virtual HalResult<PowerStatus> read_power_status() = 0;                   // slot 6
    virtual HalResult<SystemReport> collect_system_report() = 0;              // slot 7
    virtual HalResult<KeyboardStatus> read_keyboard_backlight() = 0;          // slot 8
    virtual HalResult<KeyboardStatus> write_keyboard_backlight(std::uint8_t level) = 0;  // slot 9
};

}  // namespace mirabex::hal
