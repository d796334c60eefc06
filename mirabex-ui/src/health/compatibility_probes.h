// The machine reads behind the compatibility matrix, as a port: the core gives the real one of
// this build's platform, and tests their fakes.
#pragma once

#include "mirabex/hal/error.h"
#include "mirabex/hal/keyboard.h"
#include "mirabex/hal/power_plan.h"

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

}  // namespace mirabex::ui
