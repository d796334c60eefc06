// The entry numbers of the UiTexts table, each named after what it says or where it is shown.
#pragma once

#include <cstddef>

namespace mirabex::ui::ui_text {

// The product and the first-run notice.
inline constexpr std::size_t product_name = 0;
// The numbers are written by hand, not counted by an enum, so the compiler notices neither a gap
// nor two names given the same value. A number picks the same place in the French and the English
// table; inserting an entry in the middle means renumbering everything after it and moving the
// texts in both tables.
inline constexpr std::size_t notice_subtitle = 1;
inline constexpr std::size_t notice_title = 2;
inline constexpr std::size_t notice_body = 3;
inline constexpr std::size_t notice_checkbox_label = 4;
inline constexpr std::size_t notice_continue_label = 5;
inline constexpr std::size_t soon_text = 6;

// The twelve navigation labels, in page order.
inline constexpr std::size_t nav_system = 7;
// The labels run without a gap from 7 to 18, so a page's position gives its entry: nav_system plus
// the position counted from zero. The fifth page has position 4, and 7 + 4 is 11, nav_thermal.
// Reordering pages therefore means reordering these entries and both tables together.
inline constexpr std::size_t nav_bios = 8;
inline constexpr std::size_t nav_monitoring = 9;
inline constexpr std::size_t nav_performance = 10;
inline constexpr std::size_t nav_thermal = 11;
inline constexpr std::size_t nav_battery = 12;
inline constexpr std::size_t nav_devices = 13;
inline constexpr std::size_t nav_profiles = 14;
inline constexpr std::size_t nav_stability = 15;
inline constexpr std::size_t nav_about = 16;
inline constexpr std::size_t nav_settings = 17;
inline constexpr std::size_t nav_diagnostics = 18;

// Page headings and notes.
inline constexpr std::size_t system_kicker = 19;
inline constexpr std::size_t system_subtitle = 20;
inline constexpr std::size_t read_values_subtitle = 21;
inline constexpr std::size_t load_subtitle = 22;
inline constexpr std::size_t performance_subtitle = 23;
inline constexpr std::size_t battery_subtitle = 24;
inline constexpr std::size_t settings_subtitle = 25;
inline constexpr std::size_t about_subtitle = 26;
inline constexpr std::size_t readonly_keyboard_kicker = 27;
inline constexpr std::size_t energy_kicker = 28;
inline constexpr std::size_t health_kicker = 29;
inline constexpr std::size_t curves_note = 30;
inline constexpr std::size_t monitoring_subtitle = 31;
inline constexpr std::size_t not_available_note = 32;
inline constexpr std::size_t undervolt_title = 33;
inline constexpr std::size_t undervolt_note = 34;
inline constexpr std::size_t hardware_kicker = 35;

// The hardware rows of the System and Diagnostics pages.
inline constexpr std::size_t hardware_processor_label = 36;
inline constexpr std::size_t motherboard_label = 37;
// One entry serves each memory module, so the number cannot be stored in the table: it comes from
// the code that builds the row.
inline constexpr std::size_t memory_module_label = 38;  // numbered
// Separate from graphics_card_label (98), which belongs to the Performance page and is not
// numbered. Changing one text leaves the other as it was.
inline constexpr std::size_t hardware_graphics_card_label = 39;  // numbered
inline constexpr std::size_t disk_label = 40;  // numbered

// The identity card and the BIOS page.
inline constexpr std::size_t manufacturer_label = 41;
inline constexpr std::size_t mtm_label = 42;
// Labels a value read from the machine; the program's own name is product_name (0).
inline constexpr std::size_t product_name_label = 43;
inline constexpr std::size_t bios_version_label = 44;
inline constexpr std::size_t bios_date_label = 45;
inline constexpr std::size_t latest_bios_label = 46;
inline constexpr std::size_t local_catalog_source = 47;
// The three notes with a place take the latest release, not the installed one, and fill_template
// puts it in every "{}" of the text. The place has to be present in both languages, since a text
// without one comes back with the release left out.
inline constexpr std::size_t bios_up_to_date_note = 48;  // "{}": the latest release
inline constexpr std::size_t bios_update_available_note = 49;  // "{}": the latest release
inline constexpr std::size_t bios_not_in_catalog_note = 50;  // "{}": the latest release
// This note and the next have no place to fill, so they are shown as they stand.
inline constexpr std::size_t bios_no_catalog_entry_note = 51;
inline constexpr std::size_t bios_version_unreadable_note = 52;
inline constexpr std::size_t machine_profile_label = 53;
inline constexpr std::size_t data_source_label = 54;

// The About page.
inline constexpr std::size_t about_kicker = 55;
// The version is kept out of the tables and comes from kProgramVersion, which the footer and the
// sidebar show too. A new version then changes one constant and neither language.
inline constexpr std::size_t about_version = 56;  // followed by the program version
inline constexpr std::size_t about_notice_text = 57;
inline constexpr std::size_t about_scope_text = 58;
inline constexpr std::size_t about_profiles_text = 59;

// The live metric cards.
inline constexpr std::size_t cpu_card_caption = 60;
inline constexpr std::size_t memory_card_caption = 61;
inline constexpr std::size_t gpu_card_caption = 62;
inline constexpr std::size_t power_card_caption = 63;
inline constexpr std::size_t last_60_seconds = 64;
inline constexpr std::size_t memory_used_word = 65;
inline constexpr std::size_t charging_text = 66;
inline constexpr std::size_t on_battery_text = 67;
inline constexpr std::size_t remaining_word = 68;
inline constexpr std::size_t power_not_exposed = 69;
inline constexpr std::size_t battery_state_source = 70;

// Identity values, the data source and the machine profile.
inline constexpr std::size_t unknown_value = 71;
inline constexpr std::size_t data_source_windows = 72;
inline constexpr std::size_t data_source_not_windows = 73;
// Entries 74 to 77 follow the words of MachineSummary::resolution: "exact", "family", "probe",
// "none". That field starts as "none", so a summary nobody filled in reads as no match.
inline constexpr std::size_t profile_exact = 74;
inline constexpr std::size_t profile_family = 75;
inline constexpr std::size_t profile_probe = 76;
inline constexpr std::size_t profile_none = 77;
// MachineSummary::resolution is "none" for an unreadable profiles folder and for an unreadable
// identity as well as for a plain mismatch. The choice between this text, identification_failed
// and profile_none therefore needs more than that word.
inline constexpr std::size_t profiles_unreadable = 78;
inline constexpr std::size_t identification_failed = 79;
inline constexpr std::size_t read_only_identity_note = 80;
inline constexpr std::size_t not_available_text = 81;
inline constexpr std::size_t data_label = 82;

// The Battery page's rows.
inline constexpr std::size_t power_supply_label = 83;
inline constexpr std::size_t power_supply_mains = 84;
inline constexpr std::size_t power_supply_battery = 85;
inline constexpr std::size_t battery_detected_label = 86;
inline constexpr std::size_t battery_charge_label = 87;
// Names this short are kept apart from other identifiers by the ui_text namespace alone; a
// using-directive for it would bring yes and no into the including scope.
inline constexpr std::size_t yes = 88;
inline constexpr std::size_t no = 89;

// The Profiles page.
inline constexpr std::size_t no_profile_loaded = 90;
inline constexpr std::size_t profiles_note = 91;
// The scope entries go with MachineSummary::scope, what the matched profile covers, while
// profile_exact to profile_none go with the outcome of the matching. The scope is optional and has
// no default, so without a matched profile neither of these two applies.
inline constexpr std::size_t profile_scope_model = 92;
inline constexpr std::size_t profile_scope_family = 93;

// The Performance page.
inline constexpr std::size_t processor_label = 94;
inline constexpr std::size_t cores_threads_label = 95;
inline constexpr std::size_t max_frequency_label = 96;
inline constexpr std::size_t power_plan_label = 97;
inline constexpr std::size_t graphics_card_label = 98;
inline constexpr std::size_t processor_temperature_label = 99;
inline constexpr std::size_t performance_note = 100;
// The number is appended, not filled in, so the text in both languages has to read correctly with
// the number at its end.
inline constexpr std::size_t core_word = 101;  // followed by the core's number
inline constexpr std::size_t average_load_label = 102;
inline constexpr std::size_t busiest_core_label = 103;
inline constexpr std::size_t logical_cores_label = 104;
inline constexpr std::size_t per_core_kicker = 105;
inline constexpr std::size_t per_core_unavailable_text = 106;
inline constexpr std::size_t details_kicker = 107;

// The Battery page's power card.
inline constexpr std::size_t power_draw_kicker = 108;
inline constexpr std::size_t instant_power_label = 109;
inline constexpr std::size_t charge_level_label = 110;
inline constexpr std::size_t estimated_runtime_label = 111;
inline constexpr std::size_t source_label = 112;
inline constexpr std::size_t battery_power_note = 113;

// The Settings page and the undervolt panel.
inline constexpr std::size_t settings_title = 114;
inline constexpr std::size_t run_in_background_label = 115;
inline constexpr std::size_t start_with_windows_label = 116;
inline constexpr std::size_t auto_quiet_label = 117;
inline constexpr std::size_t undervolt_feature = 118;
inline constexpr std::size_t undervolt_warning = 119;
inline constexpr std::size_t undervolt_minus_label = 120;
inline constexpr std::size_t undervolt_plus_label = 121;
inline constexpr std::size_t undervolt_apply_label = 122;
inline constexpr std::size_t undervolt_confirm_label = 123;
inline constexpr std::size_t undervolt_cancel_label = 124;
inline constexpr std::size_t undervolt_applied = 125;
// The error is joined directly to this text, so trimming the final space in either table would run
// the two together. Passing the text to fill_template would not add the error, as that only
// replaces "{}".
inline constexpr std::size_t undervolt_failed_prefix = 126;  // ends with a space; the error follows
inline constexpr std::size_t background_note = 127;
inline constexpr std::size_t hide_now_label = 128;

// The Devices page and the keyboard backlight panel.
inline constexpr std::size_t devices_subtitle = 129;
inline constexpr std::size_t pnp_kicker = 130;
inline constexpr std::size_t backlight_title = 131;
inline constexpr std::size_t backlight_subtitle = 132;
inline constexpr std::size_t backlight_off = 133;
inline constexpr std::size_t backlight_low = 134;
inline constexpr std::size_t backlight_high = 135;
inline constexpr std::size_t backlight_on = 136;
inline constexpr std::size_t backlight_ready = 137;
inline constexpr std::size_t backlight_unconfirmed = 138;
inline constexpr std::size_t backlight_reading = 139;
inline constexpr std::size_t backlight_not_available = 140;
// Entries 141 to 143 name actions, whereas 133 to 136 name states: backlight_turn_off is what can
// be asked for, backlight_off is how the light is.
inline constexpr std::size_t backlight_turn_on = 141;
inline constexpr std::size_t backlight_brighter = 142;
inline constexpr std::size_t backlight_turn_off = 143;
inline constexpr std::size_t refresh_label = 144;
inline constexpr std::size_t interface_label = 145;
inline constexpr std::size_t backlight_state_confirmed = 146;
inline constexpr std::size_t backlight_command_sent = 147;
inline constexpr std::size_t backlight_state_unreadable = 148;
inline constexpr std::size_t backlight_no_interface = 149;
inline constexpr std::size_t backlight_detecting = 150;
// The error goes after the text, as with undervolt_failed_prefix, and not into a "{}" as in the
// export failures further down.
inline constexpr std::size_t backlight_command_failed = 151;  // followed by the error
inline constexpr std::size_t backlight_note = 152;

// The Battery, Devices and Stability pages' rows.
inline constexpr std::size_t design_capacity_label = 153;
inline constexpr std::size_t full_charge_capacity_label = 154;
inline constexpr std::size_t wear_label = 155;
inline constexpr std::size_t charge_cycles_label = 156;
inline constexpr std::size_t pnp_devices_label = 157;
inline constexpr std::size_t devices_in_error_label = 158;
inline constexpr std::size_t error_code_word = 159;  // followed by the code
inline constexpr std::size_t week_errors_label = 160;

// The Thermal page.
inline constexpr std::size_t thermal_zones_note = 161;
// ThermalSample::temperature_c holds a thermal zone's value when there is one and the MSR value
// otherwise, with no mark of which it was. That field alone cannot decide whether a text naming
// MSR fits.
inline constexpr std::size_t msr_temperature_label = 162;
// ThermalSample cannot supply this error: a missing temperature there is an empty optional with no
// reason attached.
inline constexpr std::size_t msr_unavailable_note = 163;  // "{}": the temperature error
inline constexpr std::size_t thermal_card_line = 164;
inline constexpr std::size_t processor_frequency_caption = 165;
inline constexpr std::size_t export_csv_label = 166;
inline constexpr std::size_t thermal_reset_label = 167;
inline constexpr std::size_t thermal_history_reset = 168;
inline constexpr std::size_t thermal_note = 169;
// The path is inserted as is. A folder whose name contains "{}" keeps it, because fill_template
// does not look for places inside the value.
inline constexpr std::size_t csv_saved = 170;  // "{}": the file's full path
inline constexpr std::size_t csv_export_failed = 171;  // "{}": the file error

// The Diagnostics page and its compatibility matrix.
inline constexpr std::size_t copy_diagnostics_label = 172;
// fill_template takes text, so the count has to be turned into a string before it is passed.
inline constexpr std::size_t diagnostics_copied = 173;  // "{}": the number of lines
inline constexpr std::size_t diagnostics_copy_failed = 174;  // "{}": the copy error
inline constexpr std::size_t compatibility_title = 175;
inline constexpr std::size_t compatibility_note = 176;
inline constexpr std::size_t compatibility_detecting = 177;
// The offset from 178 is the status's position: 0 gives available, 1 not supported, 2 blocked.
// Swapping two of these, here or in a table, would show the wrong word for a status without any
// error.
inline constexpr std::size_t status_available = 178;  // the three status words, in status order
inline constexpr std::size_t status_not_supported = 179;
inline constexpr std::size_t status_blocked = 180;
inline constexpr std::size_t charge_thresholds_feature = 181;
inline constexpr std::size_t bios_check_feature = 182;
inline constexpr std::size_t no_threshold_write_reason = 183;
inline constexpr std::size_t msr_read_only_reason = 184;
inline constexpr std::size_t undervolt_intel_only_reason = 185;  // "{}": the processor text
inline constexpr std::size_t run_key_reason = 186;
inline constexpr std::size_t export_folder_reason = 187;
// The value here is a date, unlike the BIOS notes 48 to 50, which take a release.
// no_catalog_entry_reason has no place, as there is no entry to date.
inline constexpr std::size_t catalog_entry_reason = 188;  // "{}": the catalog's update date
inline constexpr std::size_t no_catalog_entry_reason = 189;
inline constexpr std::size_t clip_present_reason = 190;
inline constexpr std::size_t clip_missing_reason = 191;

// Read-only mode, the reset, the journal and the exports.
inline constexpr std::size_t read_only_note = 192;
inline constexpr std::size_t read_only_refused = 193;
inline constexpr std::size_t read_only_tooltip = 194;
inline constexpr std::size_t reset_all_label = 195;
inline constexpr std::size_t reset_all_running = 196;
// Needs the overload of fill_template with two values. With 3 applied and 1 skipped, the
// single-value overload would write 3 in both places. Places are matched by order alone, so each
// language has to mention the applied actions first.
inline constexpr std::size_t reset_all_done = 197;  // "{}", "{}": the actions applied, then skipped
inline constexpr std::size_t reset_all_refused = 198;
inline constexpr std::size_t journal_note = 199;
inline constexpr std::size_t export_profile_label = 200;
inline constexpr std::size_t profile_saved = 201;  // "{}": the file name
inline constexpr std::size_t profile_export_failed = 202;  // "{}": the export error
inline constexpr std::size_t health_report_label = 203;
inline constexpr std::size_t report_downloaded = 204;  // "{}": the file name
inline constexpr std::size_t report_failed = 205;  // "{}": the report error

// The notification-area icon's power plans and its tooltip after a failed change.
inline constexpr std::size_t plan_balanced = 206;
inline constexpr std::size_t plan_high_performance = 207;
inline constexpr std::size_t plan_power_saver = 208;
// The last entry: 209 is kUiTextCount - 1. A further one would be 210, which operator[] answers
// with an abort until the count is raised to 211. Both tables then need the new text, since a
// std::array given too few initializers still compiles and leaves the remaining texts empty.
inline constexpr std::size_t plan_not_applied_tooltip = 209;

}  // namespace mirabex::ui::ui_text
