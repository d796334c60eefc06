/*
 * Two constant tables pair a property name with the index of a UiTexts entry, one for the globals
 * and one for the main window. The tables hold indexes and not texts, so they do not depend on the
 * UiTexts object in use. A caller walks a span and looks up each entry; for the globals,
 * ui_texts_global_value does the lookup, because one of those properties needs more than its
 * entry. The spans refer to static storage and stay valid while the program runs.
 */
#include "window/shell_texts.h"

#include <array>

#include "texts/ui_text_entries.h"

namespace mirabex::ui {
namespace {

// The size is written by hand and must follow the rows. Too many rows do not compile, but too few
// do: the array would then end in bindings with an empty property name and entry 0. Each property
// here has the same name as its entry, so a row whose two names differ is a sign of a slip.
constexpr std::array<TextBinding, 57> k_globals{{
    {"about_notice_text", ui_text::about_notice_text},
    {"about_profiles_text", ui_text::about_profiles_text},
    {"about_scope_text", ui_text::about_scope_text},
    {"about_subtitle", ui_text::about_subtitle},
    {"about_kicker", ui_text::about_kicker},
    {"about_version", ui_text::about_version},
    {"product_name", ui_text::product_name},
    {"charge_level_label", ui_text::charge_level_label},
    {"health_kicker", ui_text::health_kicker},
    {"battery_power_note", ui_text::battery_power_note},
    {"power_draw_kicker", ui_text::power_draw_kicker},
    {"instant_power_label", ui_text::instant_power_label},
    {"estimated_runtime_label", ui_text::estimated_runtime_label},
    {"source_label", ui_text::source_label},
    {"battery_subtitle", ui_text::battery_subtitle},
    {"read_values_subtitle", ui_text::read_values_subtitle},
    {"pnp_kicker", ui_text::pnp_kicker},
    {"devices_subtitle", ui_text::devices_subtitle},
    {"not_available_note", ui_text::not_available_note},
    {"monitoring_subtitle", ui_text::monitoring_subtitle},
    {"energy_kicker", ui_text::energy_kicker},
    {"notice_subtitle", ui_text::notice_subtitle},
    {"hardware_kicker", ui_text::hardware_kicker},
    {"backlight_note", ui_text::backlight_note},
    {"refresh_label", ui_text::refresh_label},
    {"interface_label", ui_text::interface_label},
    {"backlight_subtitle", ui_text::backlight_subtitle},
    {"backlight_title", ui_text::backlight_title},
    {"data_source_label", ui_text::data_source_label},
    {"bios_version_label", ui_text::bios_version_label},
    {"bios_date_label", ui_text::bios_date_label},
    {"manufacturer_label", ui_text::manufacturer_label},
    {"product_name_label", ui_text::product_name_label},
    {"mtm_label", ui_text::mtm_label},
    {"machine_profile_label", ui_text::machine_profile_label},
    {"charging_text", ui_text::charging_text},
    {"on_battery_text", ui_text::on_battery_text},
    {"curves_note", ui_text::curves_note},
    {"battery_state_source", ui_text::battery_state_source},
    {"load_subtitle", ui_text::load_subtitle},
    {"not_available_text", ui_text::not_available_text},
    {"notice_checkbox_label", ui_text::notice_checkbox_label},
    {"notice_body", ui_text::notice_body},
    {"notice_continue_label", ui_text::notice_continue_label},
    {"notice_title", ui_text::notice_title},
    {"average_load_label", ui_text::average_load_label},
    {"busiest_core_label", ui_text::busiest_core_label},
    {"per_core_kicker", ui_text::per_core_kicker},
    {"details_kicker", ui_text::details_kicker},
    {"logical_cores_label", ui_text::logical_cores_label},
    {"per_core_unavailable_text", ui_text::per_core_unavailable_text},
    {"performance_subtitle", ui_text::performance_subtitle},
    {"readonly_keyboard_kicker", ui_text::readonly_keyboard_kicker},
    {"settings_subtitle", ui_text::settings_subtitle},
    {"soon_text", ui_text::soon_text},
    {"system_subtitle", ui_text::system_subtitle},
    {"system_kicker", ui_text::system_kicker},
}};

constexpr std::array<TextBinding, 26> k_window{{
    {"undervolt_title", ui_text::undervolt_title},
    {"undervolt_note", ui_text::undervolt_note},
    {"settings_title", ui_text::settings_title},
    {"run_in_background_label", ui_text::run_in_background_label},
    {"start_with_windows_label", ui_text::start_with_windows_label},
    {"auto_quiet_label", ui_text::auto_quiet_label},
    {"undervolt_warning", ui_text::undervolt_warning},
    {"undervolt_minus_label", ui_text::undervolt_minus_label},
    {"undervolt_plus_label", ui_text::undervolt_plus_label},
    {"undervolt_apply_label", ui_text::undervolt_apply_label},
    {"undervolt_confirm_label", ui_text::undervolt_confirm_label},
    {"undervolt_cancel_label", ui_text::undervolt_cancel_label},
    {"background_note", ui_text::background_note},
    {"hide_now_label", ui_text::hide_now_label},
    {"export_csv_label", ui_text::export_csv_label},
    {"thermal_reset_label", ui_text::thermal_reset_label},
    {"thermal_note", ui_text::thermal_note},
    {"copy_diagnostics_label", ui_text::copy_diagnostics_label},
    {"compatibility_title", ui_text::compatibility_title},
    {"compatibility_note", ui_text::compatibility_note},
    {"read_only_note", ui_text::read_only_note},
    {"reset_all_label", ui_text::reset_all_label},
    {"journal_note", ui_text::journal_note},
    {"export_profile_label", ui_text::export_profile_label},
    {"health_report_label", ui_text::health_report_label},
    // A start value: the compatibility detection clears it once it has run.
    {"compatibility_status", ui_text::compatibility_detecting},
}};

}  // namespace

// The order of the span is the order of the rows above, so moving a row changes what a caller sees
// at each position.
std::span<const TextBinding> ui_texts_global_bindings() noexcept { return k_globals; }

// These are plain entries without any composed line, so the text of a binding is just the entry at
// its index.
std::span<const TextBinding> main_window_text_bindings() noexcept {
    return k_window;
}

std::string ui_texts_global_value(const UiTexts& texts, const TextBinding& binding) {
    // The version line is recognised by its property name and not by its entry index. If the
    // property is renamed in the table but not here, the code still compiles and the line loses
    // its version number. An entry reading "Version" and a program version of "1.2" would give
    // "Version 1.2", with the space added here.
    if (binding.property == "about_version") {
        std::string line(texts[binding.entry]);
        line += ' ';
        line += kProgramVersion;
        return line;
    }
    // The result is a copy of its own, so it does not depend on the lifetime of texts.
    return std::string(texts[binding.entry]);
}

}  // namespace mirabex::ui
