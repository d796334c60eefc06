/*
 * Guards the list of properties that the core may write to the main window. The list is compared
 * in both directions with separate lists of names sorted by kind, so a property added, removed or
 * given another kind on one side only makes a test fail. The value check and the recording fake
 * are then held to the same names and kinds.
 */
#include "window/window_contract.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <set>
#include <span>
#include <string>
#include <vector>

#include "support/recording_window.h"
#include "support/window_properties.h"

using namespace mirabex::ui;

namespace {

TEST(WindowContract, NamesAreUniqueAndLookedUpWithTheirKind) {
    std::set<std::string> names;
    // The insertion reports false for a name already in the set, which names the duplicate itself;
    // the set's size alone would not.
    for (const PropertySpec& spec : main_window_properties()) {
        EXPECT_TRUE(names.insert(std::string(spec.name)).second) << spec.name;
    }
    EXPECT_EQ(names.size(), 79U);

    using namespace mirabex::ui::testing;
    // Pairs each list of the test support with the kind that all its names must have.
    const struct {
        std::span<const char* const> names;
        PropertyKind kind;
    } kinds[] = {{kWindowIntegers, PropertyKind::integer}, {kWindowReals, PropertyKind::real},
                 {kWindowCards, PropertyKind::card},       {kWindowBooleans, PropertyKind::boolean},
                 {kWindowTexts, PropertyKind::text}};
    std::set<std::string> expected;
    for (const auto& k : kinds) {
        for (const std::string name : k.names) {
            EXPECT_EQ(main_window_property_kind(name), k.kind) << name;
            expected.insert(name);
        }
    }
    // The loop above finds names that the contract lacks or gives another kind; this equality also
    // finds names that the contract has and the lists do not.
    EXPECT_EQ(names, expected) << "the list holds exactly the window's value properties";

    EXPECT_FALSE(main_window_property_kind("nav_items").has_value());  // a model, not a value
    // An unknown or misspelt name yields no kind at all, so a caller can tell it from a property
    // of the wrong kind.
    EXPECT_FALSE(main_window_property_kind("page_indexx").has_value());
    // Computed by the window's layout: the core cannot write them.
    EXPECT_FALSE(main_window_property_kind("page_area_width").has_value());
    EXPECT_FALSE(main_window_property_kind("page_area_height").has_value());
}

TEST(WindowContract, ValueKinds) {
    // Kinds are matched exactly, with no conversion: the integer 1 passes neither as a boolean nor
    // as a real.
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
    // The fake already holds values before the first write, and this starting value does not
    // appear in the log.
    EXPECT_EQ(window.value<int>("throttle_verdict_level"), 2);
    window.set_property("mtm_value", std::string("20UN"));
    EXPECT_EQ(window.text("mtm_value"), "20UN");
    // The macro passes only if the statement raises exactly one non-fatal failure containing the
    // given text, and that failure does not count against this test.
    EXPECT_NONFATAL_FAILURE(window.set_property("mtm_valeur", std::string("x")), "no property mtm_valeur");
    EXPECT_NONFATAL_FAILURE(window.set_property("page_index", 2.0), "another kind");
    // Only the accepted write is logged: neither the two refused ones nor the reads leave an
    // entry.
    EXPECT_EQ(window.log(), (std::vector<std::string>{"set mtm_value"}));
}

}  // namespace
