// The compatibility matrix's probes on this build's platform: the provider's keyboard backlight,
// the library's CPU package temperature and power plan, and this platform's copy path.
#pragma once

#include "core/system/clipboard_probe.h"
#include "core/system/environment.h"
#include "health/compatibility_probes.h"
#include "mirabex/hal/provider.h"

namespace mirabex::ui {

class NativeCompatibilityProbes final : public CompatibilityProbes {
public:
    explicit NativeCompatibilityProbes(hal::HardwareProvider& provider,
                                       const Environment& environment = process_environment())
        : provider_(provider), environment_(environment) {}
    hal::HalResult<hal::KeyboardStatus> read_keyboard_backlight() override;
    hal::HalResult<double> read_cpu_package_temperature() override;
    hal::HalResult<hal::PowerPlanGuid> active_power_plan() override;
    bool clipboard_available() override;

private:
    hal::HardwareProvider& provider_;
    const Environment& environment_;
};

}  // namespace mirabex::ui
