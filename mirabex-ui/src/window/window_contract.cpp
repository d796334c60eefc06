/*
 * Keeps the table of the main window's value properties and answers questions about it. A name
 * leads to its kind through main_window_property_kind, and value_has_kind then tells whether a
 * value fits that kind; the two are separate, so a caller checking a write needs both. Everything
 * here is constant data and functions without state, so calls can come in any order.
 */
#include "window/window_contract.h"

#include <array>

namespace mirabex::ui {

namespace {

// The size follows from the rows, so a property is added by adding one line. Names must stay
// unique, because the lookup below returns the first match and would hide a second row with
// another kind. The text properties that shell_texts.cpp fills at start-up are listed here under
// the same spelling.
constexpr std::array kProperties = std::to_array<PropertySpec>({
    {"page_index", PropertyKind::integer},
    {"notice_acknowledged", PropertyKind::boolean},
    {"read_only", PropertyKind::boolean},
    {"manufacturer_value", PropertyKind::text},
    {"mtm_value", PropertyKind::text},
    {"product_name_value", PropertyKind::text},
    {"bios_version_value", PropertyKind::text},
    {"bios_date_value", PropertyKind::text},
    {"manufacturer_source", PropertyKind::text},
    {"mtm_source", PropertyKind::text},
    {"product_name_source", PropertyKind::text},
    {"bios_version_source", PropertyKind::text},
    {"bios_date_source", PropertyKind::text},
    {"machine_profile_value", PropertyKind::text},
    {"data_source_value", PropertyKind::text},
    {"system_extra_text", PropertyKind::text},
    {"health_report_label", PropertyKind::text},
    {"health_report_status", PropertyKind::text},
    {"export_profile_label", PropertyKind::text},
    {"export_profile_status", PropertyKind::text},
    {"health_alerts_title", PropertyKind::text},
    {"logical_core_count", PropertyKind::integer},
    {"average_load_text", PropertyKind::text},
    {"busiest_core_text", PropertyKind::text},
    {"thermal_note", PropertyKind::text},
    {"thermal_status", PropertyKind::text},
    {"export_csv_label", PropertyKind::text},
    {"thermal_reset_label", PropertyKind::text},
    {"throttle_title", PropertyKind::text},
    {"throttle_rule_text", PropertyKind::text},
    {"throttle_verdict", PropertyKind::text},
    {"throttle_detail", PropertyKind::text},
    {"throttle_cause", PropertyKind::text},
    {"throttle_verdict_level", PropertyKind::integer},
    {"power_status_known", PropertyKind::boolean},
    {"battery_charging", PropertyKind::boolean},
    {"battery_percent", PropertyKind::real},
    {"battery_percent_text", PropertyKind::text},
    {"power_source_text", PropertyKind::text},
    {"power_rate_text", PropertyKind::text},
    {"power_card", PropertyKind::card},
    {"backlight_available", PropertyKind::boolean},
    {"backlight_status", PropertyKind::text},
    {"backlight_known", PropertyKind::boolean},
    {"backlight_level", PropertyKind::integer},
    {"backlight_max_level", PropertyKind::integer},
    {"backlight_source", PropertyKind::text},
    {"backlight_level_text", PropertyKind::text},
    {"backlight_action_text", PropertyKind::text},
    {"run_in_background_checked", PropertyKind::boolean},
    {"start_with_windows_checked", PropertyKind::boolean},
    {"auto_quiet_checked", PropertyKind::boolean},
    {"settings_title", PropertyKind::text},
    {"run_in_background_label", PropertyKind::text},
    {"start_with_windows_label", PropertyKind::text},
    {"auto_quiet_label", PropertyKind::text},
    {"background_note", PropertyKind::text},
    {"hide_now_label", PropertyKind::text},
    {"read_only_note", PropertyKind::text},
    {"compatibility_title", PropertyKind::text},
    {"compatibility_note", PropertyKind::text},
    {"compatibility_status", PropertyKind::text},
    {"reset_all_label", PropertyKind::text},
    {"reset_all_status", PropertyKind::text},
    {"journal_note", PropertyKind::text},
    {"copy_diagnostics_label", PropertyKind::text},
    {"copy_diagnostics_status", PropertyKind::text},
    {"undervolt_title", PropertyKind::text},
    {"undervolt_note", PropertyKind::text},
    {"undervolt_warning", PropertyKind::text},
    {"undervolt_minus_label", PropertyKind::text},
    {"undervolt_plus_label", PropertyKind::text},
    {"undervolt_apply_label", PropertyKind::text},
    {"undervolt_confirm_label", PropertyKind::text},
    {"undervolt_cancel_label", PropertyKind::text},
    {"undervolt_write_enabled", PropertyKind::boolean},
    {"undervolt_confirm_visible", PropertyKind::boolean},
    {"undervolt_offset_mv", PropertyKind::integer},
    {"undervolt_status", PropertyKind::text},
});

}  // namespace

// The span and the names in it refer to static data, so callers may keep them.
std::span<const PropertySpec> main_window_properties() noexcept { return kProperties; }

// Compares names exactly, including case, by walking the table from the top. An unknown or empty
// name gives nullopt, which a caller must tell apart from a kind before using the result.
std::optional<PropertyKind> main_window_property_kind(std::string_view name) noexcept {
    for (const PropertySpec& spec : kProperties) {
        if (spec.name == name) return spec.kind;
    }
    return std::nullopt;
}

// Tests which alternative the variant holds and converts nothing. For battery_percent, which is
// real, a double 50.0 passes but an int 50 does not, although the number is the same. The content
// is not looked at, so an empty string still counts as text.
bool value_has_kind(const PropertyValue& value, PropertyKind kind) noexcept {
    // There is no default case, so compilers that warn about unhandled enumerators can point here
    // when a kind is added. A new kind also needs its alternative in PropertyValue.
    switch (kind) {
        case PropertyKind::boolean: return std::holds_alternative<bool>(value);
        case PropertyKind::integer: return std::holds_alternative<int>(value);
        case PropertyKind::real: return std::holds_alternative<double>(value);
        case PropertyKind::text: return std::holds_alternative<std::string>(value);
        case PropertyKind::card: return std::holds_alternative<MetricCardData>(value);
    }
    // Reached only when kind holds a number that is none of the enumerators, for example after a
    // cast; such a kind fits no value.
    return false;
}

}  // namespace mirabex::ui
