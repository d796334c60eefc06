/*
 * Runs one health tick by evaluating the current state and passing the result straight to the
 * window, keeping nothing between calls.
 */
#include "core/live/health_tick.h"

#include "core/live/health_publication.h"

namespace mirabex::ui {

void evaluate_and_publish_health(MainWindowPort& window, hal::HardwareProvider& provider, bool english,
                                 const ThermalHistory& history, const std::optional<hal::BatteryHealth>& battery) {
    publish_health(window, evaluate_health_now(english, history, battery, provider));
}

}  // namespace mirabex::ui
