/*
 * Checks the list of window properties and the kind checks that writes depend on, then the fake
 * window that applies both. The first test walks the whole list and looks each name up again, so
 * list and lookup cannot disagree unnoticed. The second covers the match between a value's C++
 * type and a kind. The last sends good and bad writes through RecordingWindow and reads its log to
 * see which were accepted.
 */
#include "window/window_contract.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "support/recording_window.h"

using namespace mirabex::ui;

namespace {

TEST(WindowContract, NamesAreUniqueAndLookedUpWithTheirKind) {
    std::set<std::string> names;
    for (const PropertySpec& spec : main_window_properties()) {
        // insert() reports false in second for a name already in the set, which is how a duplicate
        // shows.
        EXPECT_TRUE(names.insert(std::string(spec.name)).second) << spec.name;
        EXPECT_EQ(main_window_property_kind(spec.name), spec.kind) << spec.name;
    }
    // 6 integers, 1 real, 1 card, 11 booleans and 60 texts, as counted in window_properties.h.
    EXPECT_EQ(names.size(), 79U);

    const struct {
        const char* name;
        PropertyKind kind;
    } samples[] = {
        {"page_index", PropertyKind::integer},
        {"battery_percent", PropertyKind::real},
        {"power_card", PropertyKind::card},
        {"read_only", PropertyKind::boolean},
        {"undervolt_status", PropertyKind::text},
    };
    for (const auto& s : samples) EXPECT_EQ(main_window_property_kind(s.name), s.kind) << s.name;
    EXPECT_FALSE(main_window_property_kind("nav_items").has_value());  // a model, not a value
    // One letter too many: the lookup takes exact names, not prefixes.
    EXPECT_FALSE(main_window_property_kind("page_indexx").has_value());
    // Computed by the window's layout: the core cannot write them.
    EXPECT_FALSE(main_window_property_kind("page_area_width").has_value());
    EXPECT_FALSE(main_window_property_kind("page_area_height").has_value());
}

TEST(WindowContract, ValueKinds) {
    EXPECT_TRUE(value_has_kind(PropertyValue{true}, PropertyKind::boolean));
    // An int is not taken for a boolean, nor below for a real, although C++ would convert it.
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
    // The macro passes only if the statement raises exactly one non-fatal failure containing this
    // text, so the fake's own failure does not fail this test.
    EXPECT_NONFATAL_FAILURE(window.set_property("mtm_valeur", std::string("x")), "no property mtm_valeur");
    EXPECT_NONFATAL_FAILURE(window.set_property("page_index", 2.0), "another kind");
    // The two refused writes left no line.
    EXPECT_EQ(window.log(), (std::vector<std::string>{"set mtm_value"}));
}

}  // namespace
