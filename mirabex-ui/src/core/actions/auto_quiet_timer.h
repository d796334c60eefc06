// The automatic power saver: every 15 seconds, while the user has it on, a low battery on
// battery power switches Windows to Power saver, and the end of that condition puts back the plan
// that was active before. Its tick, UiController::on_auto_quiet_timer, is declared with every
// other handler in core/actions/ui_controller.h.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "core/config/config_files.h"
#include "core/config/journal.h"
#include "core/system/standard_error.h"
#include "mirabex/hal/power_plan.h"
#include "mirabex/hal/provider.h"

namespace mirabex::ui {

// At or below this charge, on battery, the battery is low (the setting's label says "30 % or less").
inline constexpr unsigned kLowBatteryPercent = 30;

// How the power saver reads and switches the active plan; the system's own tool unless a test
// gives its own.
struct PowerPlanControl {
    std::function<hal::HalResult<hal::PowerPlanGuid>()> read_active;
    std::function<hal::HalResult<Unit>(std::string_view guid)> set_active;

    static PowerPlanControl system();
};

// Everything the rule keeps. The preferences and the remembered plan are the cells it shares
// with the settings handlers and with reset everything.
struct AutoQuietTimerState {
    std::shared_ptr<Preferences> preferences;
    std::shared_ptr<std::optional<hal::PowerPlanGuid>> remembered_plan;
    bool read_only = false;
    std::shared_ptr<hal::HardwareProvider> provider;  // the power status
    PowerPlanControl plans = PowerPlanControl::system();
    Journal journal;
    // One line of the standard error stream, line feed included.
    std::function<void(std::string_view line)> write_error = write_standard_error;
};

}  // namespace mirabex::ui
