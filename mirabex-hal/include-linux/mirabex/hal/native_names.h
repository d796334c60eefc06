// The Linux backend reads /proc, /sys and /dev.
#pragma once

namespace mirabex::hal {
using LinuxHardwareProvider = NativeHardwareProvider;
using LinuxFirmwareTableSource = NativeFirmwareTableSource;
}  // namespace mirabex::hal
