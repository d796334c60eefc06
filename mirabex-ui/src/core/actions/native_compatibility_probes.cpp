/*
 * Each probe forwards a single call: the backlight to the borrowed provider, the clipboard test to
 * the borrowed environment, the other two to library functions. Both borrowed objects must outlive
 * the probes.
 */
#include "core/actions/native_compatibility_probes.h"

#include "mirabex/hal/msr.h"

namespace mirabex::ui {

hal::HalResult<hal::KeyboardStatus> NativeCompatibilityProbes::read_keyboard_backlight() {
    return provider_.read_keyboard_backlight();
}

hal::HalResult<double> NativeCompatibilityProbes::read_cpu_package_temperature() {
    return hal::read_cpu_package_temperature();
}

hal::HalResult<hal::PowerPlanGuid> NativeCompatibilityProbes::active_power_plan() { return hal::active_power_plan(); }

bool NativeCompatibilityProbes::clipboard_available() { return clipboard_copy_available(environment_); }

}  // namespace mirabex::ui
