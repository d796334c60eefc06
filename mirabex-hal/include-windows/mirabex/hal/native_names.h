// The Windows backend: Win32, ntdll, powrprof, pdh and the PawnIO driver.
#pragma once

namespace mirabex::hal {
using WindowsHardwareProvider = NativeHardwareProvider;
using WindowsFirmwareTableSource = NativeFirmwareTableSource;
}  // namespace mirabex::hal
