// The health verdicts of this moment, evaluated and published into the window: once at start-up
// and then at every tick of the thermal timer.
#pragma once

#include <optional>

#include "core/live/thermal_history.h"
#include "core/ports/window_port.h"
#include "mirabex/hal/provider.h"
#include "mirabex/hal/system_report.h"

namespace mirabex::ui {

// Reads the power status through `provider`, takes the newest three entries of `history` and the
// wear of the start-up battery record, and writes the alerts heading, the throttling texts and
// level and the `health_alerts` rows.
void evaluate_and_publish_health(MainWindowPort& window, hal::HardwareProvider& provider, bool english,
                                 const ThermalHistory& history, const std::optional<hal::BatteryHealth>& battery);

}  // namespace mirabex::ui
