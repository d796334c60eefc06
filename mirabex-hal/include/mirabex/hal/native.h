// The provider and firmware table source of the backend this build is made for.
#pragma once

#include "mirabex/hal/firmware.h"
#include "mirabex/hal/provider.h"

namespace mirabex::hal {

// Stateless: any number of instances may exist and they are interchangeable.
class NativeHardwareProvider final : public HardwareProvider {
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

class NativeFirmwareTableSource final : public FirmwareTableSource {
public:
    HalResult<std::vector<std::uint8_t>> read_smbios_table() override;
};

// The raw SMBIOS table behind the 'RSMB' header and length checks (Windows:
// GetSystemFirmwareTable; Linux: /sys/firmware/dmi/tables/DMI).
HalResult<std::vector<std::uint8_t>> read_rsmb_table();

}  // namespace mirabex::hal

// The backend's own names for the two classes (WindowsHardwareProvider, LinuxHardwareProvider, ...).
#include "mirabex/hal/native_names.h"
