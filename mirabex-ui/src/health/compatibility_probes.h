// The machine reads behind the compatibility matrix, as a port: the real one for this build's
// platform, and fakes in tests.
#pragma once

#include "core/system/environment.h"
#include "mirabex/hal/error.h"
#include "mirabex/hal/keyboard.h"
#include "mirabex/hal/power_plan.h"
#include "mirabex/hal/provider.h"

namespace mirabex::ui {

class CompatibilityProbes {
public:
    virtual ~CompatibilityProbes() = default;
    virtual hal::HalResult<hal::KeyboardStatus> read_keyboard_backlight() = 0;
    virtual hal::HalResult<double> read_cpu_package_temperature() = 0;
    virtual hal::HalResult<hal::PowerPlanGuid> active_power_plan() = 0;
    // Whether the diagnostics copy can reach a clipboard here.
    virtual bool clipboard_available() = 0;
};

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

// The copy path of this platform: clip.exe in the system folder on Windows, a graphical
// session whose clipboard the interface toolkit can reach on Linux.
bool clipboard_copy_available(const Environment& environment);

}  // namespace mirabex::ui
