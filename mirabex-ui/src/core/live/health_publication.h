// The health verdicts of this moment, and their copy into the window's properties and rows.
#pragma once

#include <optional>

#include "core/live/thermal_history.h"
#include "core/ports/window_port.h"
#include "health/health_evaluation.h"
#include "mirabex/hal/provider.h"
#include "mirabex/hal/system_report.h"

namespace mirabex::ui {

// The newest three readings of `history`, the power status read now (both flags unknown when
// the read fails) and the wear of the start-up battery record.
HealthEvaluation evaluate_health_now(bool english, const ThermalHistory& history,
                                     const std::optional<hal::BatteryHealth>& battery,
                                     hal::HardwareProvider& provider);

// The alerts heading, the throttling texts and level, then the `health_alerts` rows.
void publish_health(MainWindowPort& window, const HealthEvaluation& evaluation);

}  // namespace mirabex::ui
