/*
 * Gathers the inputs of the health evaluation and copies its result into the window. The two steps
 * are separate: evaluate_health_now reads the history and the provider without touching the
 * window, and publish_health writes a finished evaluation without reading anything more.
 */
#include "core/live/health_publication.h"

#include "health/row_models.h"

namespace mirabex::ui {

HealthEvaluation evaluate_health_now(bool english, const ThermalHistory& history,
                                     const std::optional<hal::BatteryHealth>& battery,
                                     hal::HardwareProvider& provider) {
    constexpr std::size_t judged_readings = 3;
    const std::vector<ThermalSample> readings = history.newest_samples(judged_readings);
    HealthInputs inputs;
    inputs.readings = readings;
    // When the read fails, both fields keep the defaults of HealthInputs and the evaluation still
    // runs.
    if (const auto power = provider.read_power_status()) {
        inputs.battery_present = power->battery_present;
        inputs.ac_online = power->ac_online;
    }
    // Wear comes from the record passed in, not from a new battery read.
    if (battery) inputs.wear_percent = battery->wear_percent();
    return evaluate_health(english, inputs);
}

void publish_health(MainWindowPort& window, const HealthEvaluation& evaluation) {
    window.set_property("health_alerts_title", evaluation.alerts_title);
    window.set_property("throttle_title", evaluation.throttle_title);
    window.set_property("throttle_rule_text", evaluation.rule_text);
    window.set_property("throttle_verdict", evaluation.verdict);
    window.set_property("throttle_detail", evaluation.detail);
    window.set_property("throttle_cause", evaluation.cause);
    // The property takes the enum's number, so reordering the verdict kinds changes what the
    // window receives.
    window.set_property("throttle_verdict_level", static_cast<int>(evaluation.verdict_kind));
    window.set_health_alerts(make_health_alerts_model(evaluation.alerts));
}

}  // namespace mirabex::ui
