#include "window/window_contract.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "support/recording_window.h"

using namespace mirabex::ui;

namespace {

// The window's value properties by kind, as the window component declares them.
const std::vector<std::string> kIntegers = {"page_index", "logical_core_count", "throttle_verdict_level",
                                            "backlight_level", "backlight_max_level", "undervolt_offset_mv"};
const std::vector<std::string> kReals = {"battery_percent"};
const std::vector<std::string> kCards = {"power_card"};
const std::vector<std::string> kBooleans = {
    "notice_acknowledged", "read_only", "power_status_known", "battery_charging",
    "backlight_available", "backlight_known", "run_in_background_checked", "start_with_windows_checked",
    "auto_quiet_checked", "undervolt_write_enabled", "undervolt_confirm_visible"};
const std::vector<std::string> kTexts = {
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

TEST(WindowContract, NamesAreUniqueAndLookedUpWithTheirKind) {
    std::set<std::string> names;
    for (const PropertySpec& spec : main_window_properties()) {
        EXPECT_TRUE(names.insert(std::string(spec.name)).second) << spec.name;
    }
    EXPECT_EQ(names.size(), 79U);

    const struct {
        const std::vector<std::string>* names;
        PropertyKind kind;
    } kinds[] = {{&kIntegers, PropertyKind::integer}, {&kReals, PropertyKind::real}, {&kCards, PropertyKind::card},
                 {&kBooleans, PropertyKind::boolean}, {&kTexts, PropertyKind::text}};
    std::set<std::string> expected;
    for (const auto& k : kinds) {
        for (const std::string& name : *k.names) {
            EXPECT_EQ(main_window_property_kind(name), k.kind) << name;
            expected.insert(name);
        }
    }
    EXPECT_EQ(names, expected) << "the list holds exactly the window's value properties";

    EXPECT_FALSE(main_window_property_kind("nav_items").has_value());  // a model, not a value
    EXPECT_FALSE(main_window_property_kind("page_indexx").has_value());
    // Computed by the window's layout: the core cannot write them.
    EXPECT_FALSE(main_window_property_kind("page_area_width").has_value());
    EXPECT_FALSE(main_window_property_kind("page_area_height").has_value());
}

TEST(WindowContract, ValueKinds) {
    EXPECT_TRUE(value_has_kind(PropertyValue{true}, PropertyKind::boolean));
    EXPECT_FALSE(value_has_kind(PropertyValue{1}, PropertyKind::boolean));
    EXPECT_TRUE(value_has_kind(PropertyValue{1.5}, PropertyKind::real));
    EXPECT_FALSE(value_has_kind(PropertyValue{1}, PropertyKind::real));
    EXPECT_TRUE(value_has_kind(PropertyValue{std::string("x")}, PropertyKind::text));
    EXPECT_TRUE(value_has_kind(PropertyValue{MetricCardData{}}, PropertyKind::card));
}

// The fake that core tests write through refuses what the real window could not take.
TEST(WindowContract, RecordingWindowChecksNamesAndKinds) {
    fakes::RecordingWindow window;
    EXPECT_EQ(window.value<int>("throttle_verdict_level"), 2);
    window.set_property("mtm_value", std::string("20UN"));
    EXPECT_EQ(window.text("mtm_value"), "20UN");
    EXPECT_NONFATAL_FAILURE(window.set_property("mtm_valeur", std::string("x")), "no property mtm_valeur");
    EXPECT_NONFATAL_FAILURE(window.set_property("page_index", 2.0), "another kind");
    EXPECT_EQ(window.log(), (std::vector<std::string>{"set mtm_value"}));
}

}  // namespace
