#include "core/health_tick.h"

namespace mirabex::ui {

// The verdicts come with the health evaluation; until then a tick publishes nothing.
void evaluate_and_publish_health(MainWindowPort&, hal::HardwareProvider&, bool, const ThermalHistory&,
                                 const std::optional<hal::BatteryHealth>&) {}

}  // namespace mirabex::ui
