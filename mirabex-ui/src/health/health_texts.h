// The texts of the health verdicts, in French and in English, in their record order.
#pragma once

#include <string_view>

namespace mirabex::ui {

// One language's set of verdict texts. The fields are views that own no characters, so the text
// behind them must outlive the record. Each field keeps to its number in the record order:
// inserting one in the middle shifts every number after it. A mark quoted beside a number stands
// in the text itself, and the fillers in text_fill find it by exact spelling, so a translation has
// to keep it as written.
struct HealthTexts {
    std::string_view wear_label;             // 1
    std::string_view temperature_label;      // 2
    std::string_view charger_label;          // 3
    std::string_view status_ok;              // 4
    std::string_view status_alert;           // 5
    std::string_view status_not_evaluable;   // 6
    std::string_view status_not_applicable;  // 7
    std::string_view wear_high;              // 8: "{:.1}"
    std::string_view wear_normal;            // 9: "{:.1}"
    std::string_view wear_no_battery;        // 10
    std::string_view wear_unreadable;        // 11
    std::string_view temperature_high;       // 12: "{:.1}"
    std::string_view temperature_normal;     // 13: "{:.1}"
    std::string_view temperature_missing;    // 14
    std::string_view charger_weak_rate;      // 15: "{:.1}" watts
    std::string_view charger_weak;           // 16
    std::string_view charger_ok;             // 17
    std::string_view charger_on_battery;     // 18
    std::string_view charger_no_battery;     // 19
    std::string_view charger_state_missing;  // 20
    std::string_view charger_mains_missing;  // 21
    std::string_view verdict_none;           // 22
    std::string_view verdict_slowdown;       // 23
    std::string_view verdict_not_evaluable;  // 24
    // Two of the three marks are identical, so only their order tells the values apart. With 40,
    // 90 and 3 given in turn to fill_in_order, the first "{:.0}" becomes 40 and the second 90; a
    // translation that reversed the two figures would show them swapped.
    std::string_view throttle_detail;        // 25: "{:.0}", "{:.0}", "{}"
    std::string_view cause_thermal;          // 26: "{:.1}"
    std::string_view cause_charger;          // 27
    std::string_view cause_undetermined;     // 28: "{}"
    std::string_view reason_power_limit;     // 29
    std::string_view reason_no_temperature;  // 30
    std::string_view reason_cool;            // 31: "{:.1}"
    std::string_view reason_no_battery;      // 32
    std::string_view reason_not_discharging; // 33
    std::string_view reason_state_missing;   // 34
    std::string_view few_readings;           // 35: "{}"
    std::string_view no_load;                // 36
    std::string_view no_performance;         // 37
    std::string_view low_load;               // 38: "{:.0}"
    std::string_view temperature_none;       // 39
    std::string_view alerts_title;           // 40
    std::string_view throttle_title;         // 41
    std::string_view rule_text;              // 42

    // True gives the English set, false the French one. The result is a reference, not a copy.
    static const HealthTexts& select(bool english) noexcept;
};

}  // namespace mirabex::ui
