#include "window/shell_texts.h"

#include <array>

namespace mirabex::ui {
namespace {

constexpr std::array<TextBinding, 57> k_globals{{
    {"about_notice_text", 57},
    {"about_profiles_text", 59},
    {"about_scope_text", 58},
    {"about_subtitle", 26},
    {"about_kicker", 55},
    {"about_version", 56},
    {"product_name", 0},
    {"charge_level_label", 110},
    {"health_kicker", 29},
    {"battery_power_note", 113},
    {"power_draw_kicker", 108},
    {"instant_power_label", 109},
    {"estimated_runtime_label", 111},
    {"source_label", 112},
    {"battery_subtitle", 24},
    {"read_values_subtitle", 21},
    {"pnp_kicker", 130},
    {"devices_subtitle", 129},
    {"not_available_note", 32},
    {"monitoring_subtitle", 31},
    {"energy_kicker", 28},
    {"notice_subtitle", 1},
    {"hardware_kicker", 35},
    {"backlight_note", 152},
    {"refresh_label", 144},
    {"interface_label", 145},
    {"backlight_subtitle", 132},
    {"backlight_title", 131},
    {"data_source_label", 54},
    {"bios_version_label", 44},
    {"bios_date_label", 45},
    {"manufacturer_label", 41},
    {"product_name_label", 43},
    {"mtm_label", 42},
    {"machine_profile_label", 53},
    {"charging_text", 66},
    {"on_battery_text", 67},
    {"curves_note", 30},
    {"battery_state_source", 70},
    {"load_subtitle", 22},
    {"not_available_text", 81},
    {"notice_checkbox_label", 4},
    {"notice_body", 3},
    {"notice_continue_label", 5},
    {"notice_title", 2},
    {"average_load_label", 102},
    {"busiest_core_label", 103},
    {"per_core_kicker", 105},
    {"details_kicker", 107},
    {"logical_cores_label", 104},
    {"per_core_unavailable_text", 106},
    {"performance_subtitle", 23},
    {"readonly_keyboard_kicker", 27},
    {"settings_subtitle", 25},
    {"soon_text", 6},
    {"system_subtitle", 20},
    {"system_kicker", 19},
}};

constexpr std::array<TextBinding, 26> k_window{{
    {"undervolt_title", 33},
    {"undervolt_note", 34},
    {"settings_title", 114},
    {"run_in_background_label", 115},
    {"start_with_windows_label", 116},
    {"auto_quiet_label", 117},
    {"undervolt_warning", 119},
    {"undervolt_minus_label", 120},
    {"undervolt_plus_label", 121},
    {"undervolt_apply_label", 122},
    {"undervolt_confirm_label", 123},
    {"undervolt_cancel_label", 124},
    {"background_note", 127},
    {"hide_now_label", 128},
    {"export_csv_label", 166},
    {"thermal_reset_label", 167},
    {"thermal_note", 169},
    {"copy_diagnostics_label", 172},
    {"compatibility_title", 175},
    {"compatibility_note", 176},
    {"read_only_note", 192},
    {"reset_all_label", 195},
    {"journal_note", 199},
    {"export_profile_label", 200},
    {"health_report_label", 203},
    // A start value: the compatibility detection clears it once it has run.
    {"compatibility_status", 177},
}};

}  // namespace

std::span<const TextBinding> ui_texts_global_bindings() noexcept { return k_globals; }

std::span<const TextBinding> main_window_text_bindings() noexcept {
    return k_window;
}

std::string ui_texts_global_value(const UiTexts& texts, const TextBinding& binding) {
    if (binding.property == "about_version") {
        std::string line(texts[binding.entry]);
        line += ' ';
        line += kProgramVersion;
        return line;
    }
    return std::string(texts[binding.entry]);
}

}  // namespace mirabex::ui
