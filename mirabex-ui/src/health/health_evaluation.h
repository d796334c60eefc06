// The health verdicts: battery wear, temperature and charger alerts, and whether the
// processor is held back (throttling) with its probable cause. Plain computation on readings
// already taken; called once a second.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "readings/thermal_sample.h"

namespace mirabex::ui {

struct HealthAlert {
    HealthAlert(std::string label, std::int32_t level, std::string status, std::string detail)
        : label(std::move(label)), status(std::move(status)), detail(std::move(detail)), level(level) {}

    std::string label;
    std::string status;
    std::string detail;
    std::int32_t level;  // 0 OK, 1 alert, 2 not evaluable or not applicable
    friend bool operator==(const HealthAlert&, const HealthAlert&) = default;
};

struct HealthInputs {
    std::optional<double> wear_percent;  // as BatteryHealth::wear_percent gives it
    std::span<const ThermalSample> readings;  // the newest, at most three, oldest first
    std::optional<bool> battery_present;
    std::optional<bool> ac_online;
};

struct HealthEvaluation {
    std::string alerts_title;
    std::string throttle_title;
    std::string rule_text;
    std::string verdict;
    std::string detail;
    std::string cause;  // empty when none is named
    std::int32_t verdict_kind = 2;  // 0 no throttling, 1 sustained slowdown, 2 not evaluable
    std::vector<HealthAlert> alerts;  // battery wear, temperature, charger
    friend bool operator==(const HealthEvaluation&, const HealthEvaluation&) = default;
};

HealthEvaluation evaluate_health(bool english, const HealthInputs& inputs);

}  // namespace mirabex::ui
