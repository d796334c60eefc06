// The Linux backend's provider and firmware table source (reads /proc, /sys and /dev).
#pragma once

#include "mirabex/hal/firmware.h"
#include "mirabex/hal/provider.h"

namespace mirabex::hal {

class LinuxHardwareProvider final : public HardwareProvider {
public:
    HalResult<MemoryStatus> read_memory_status() override;
    HalResult<SystemTimes> read_system_times() override;
    HalResult<std::vector<CoreCounters>> read_per_core_counters() override;
    HalResult<double> read_gpu_utilization() override;
    HalResult<BatteryState> read_battery_state() override;
    HalResult<PowerStatus> read_power_status() override;
    HalResult<SystemReport> collect_system_report() override;
    HalResult<KeyboardStatus> read_keyboard_backlight() override;
    HalResult<KeyboardStatus> write_keyboard_backlight(std::uint8_t level) override;
};

class LinuxFirmwareTableSource final : public FirmwareTableSource {
public:
    HalResult<std::vector<std::uint8_t>> read_smbios_table() override;
};

// /sys/firmware/dmi/tables/DMI behind the same header and length checks as 'RSMB'.
HalResult<std::vector<std::uint8_t>> read_rsmb_table();

using NativeHardwareProvider = LinuxHardwareProvider;
using NativeFirmwareTableSource = LinuxFirmwareTableSource;

}  // namespace mirabex::hal
