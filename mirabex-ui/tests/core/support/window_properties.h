// The main window's value properties by kind, written out as the window component declares them:
// the contract's list and the Qt window are both held against this one, not against each other.
#pragma once

namespace mirabex::ui::testing {

// Each name stands in the array of its kind, and the kind decides which C++ type a write must
// carry: int here, double, MetricCardData, bool and std::string below. A new property of the
// window belongs in one of these arrays, and the total of 79 checked by the contract test changes
// with it.
inline constexpr const char* kWindowIntegers[] = {"page_index",      "logical_core_count",  "throttle_verdict_level",
                                                  "backlight_level", "backlight_max_level", "undervolt_offset_mv"};
// The number alone; the text shown for it is a separate property, battery_percent_text.
inline constexpr const char* kWindowReals[] = {"battery_percent"};
// A card is written whole, as one value. Row lists such as metric_curves are models with setters
// of their own and do not belong here.
inline constexpr const char* kWindowCards[] = {"power_card"};
// With 6 integers, 1 real, 1 card and these 11, 19 of the 79 names are not texts.
inline constexpr const char* kWindowBooleans[] = {
    "notice_acknowledged", "read_only", "power_status_known", "battery_charging",
    "backlight_available", "backlight_known", "run_in_background_checked", "start_with_windows_checked",
    "auto_quiet_checked", "undervolt_write_enabled", "undervolt_confirm_visible"};
// The remaining 60 names. Labels and titles are listed beside values and statuses, because the
// core writes them through the same set_property.
inline constexpr const char* kWindowTexts[] = {
    "manufacturer_value", "mtm_value", "product_name_value", "bios_version_value", "bios_date_value",
    "manufacturer_source", "mtm_source", "product_name_source", "bios_version_source", "bios_date_source",
    "machine_profile_value", "data_source_value", "system_extra_text", "health_report_label",
    "health_report_status", "export_profile_label", "export_profile_status", "health_alerts_title",
    "average_load_text", "busiest_core_text", "thermal_note", "thermal_status", "export_csv_label",
    "thermal_reset_label", "throttle_title", "throttle_rule_text", "throttle_verdict", "throttle_detail",
    "throttle_cause", "battery_percent_text", "power_source_text", "power_rate_text", "backlight_status",
    "backlight_source", "backlight_level_text", "backlight_action_text", "settings_title",
    "run_in_background_label", "start_with_windows_label", "auto_quiet_label", "background_note",
    "hide_now_label", "read_only_note", "compatibility_title", "compatibility_note", "compatibility_status",
    "reset_all_label", "reset_all_status", "journal_note", "copy_diagnostics_label", "copy_diagnostics_status",
    "undervolt_title", "undervolt_note", "undervolt_warning", "undervolt_minus_label", "undervolt_plus_label",
    "undervolt_apply_label", "undervolt_confirm_label", "undervolt_cancel_label", "undervolt_status"};

}  // namespace mirabex::ui::testing
