/*
 * Pins how a machine is matched to a profile, using small lists built in memory by model() and
 * family(). The main table drives match_machine_profile through its stages: an MTM equal to one in
 * a model profile, then a name containing a fragment from a family profile, then a fallback that
 * depends on the manufacturer and, for LENOVO, on the name. The last test enters through
 * resolve_machine_profile instead. A match points into the list passed in, so that list has to
 * outlive it.
 */
#include "mirabex/hal/profile_resolution.h"

#include <gtest/gtest.h>

namespace mirabex::hal {
namespace {

MachineProfile model(std::string id, std::vector<std::string> mtm, std::vector<std::string> names = {}) {
    MachineProfile p;
    p.schema_version = 1;
    p.id = std::move(id);
    p.scope = ProfileScope::model;
    p.matches.mtm = std::move(mtm);
    p.matches.version_contains = std::move(names);
    return p;
}

// Names come before MTMs here, the reverse of model(), so the required list is the one this scope
// matches on. The scope is set last because model() has already written its own.
MachineProfile family(std::string id, std::vector<std::string> names, std::vector<std::string> mtm = {}) {
    MachineProfile p = model(std::move(id), std::move(mtm), std::move(names));
    p.scope = ProfileScope::family;
    return p;
}

using Opt = std::optional<std::string>;
constexpr auto none = std::nullopt;

TEST(MatchMachineProfile, PassesAndTieBreaks) {
    using R = ProfileResolution;
    // List order decides ties, so reordering breaks cases: x1 and x1-late both claim 20XW,
    // t14-early and t14 both claim 21AH in different case, and the earlier one is expected.
    // x1-family stands first to show that a model's exact match still beats it.
    const std::vector<MachineProfile> profiles = {
        family("x1-family", {"X1 Carbon", "Nano"}, {"20F6"}),  // a family's MTMs are never consulted
        model("t14-early", {"21AH"}, {"ThinkPad T14"}),        // a model's names are never consulted
        model("x1", {"20XW0", "20xw"}),
        model("x1-late", {"20XW"}),
        model("t14", {"21ah"}),
        family("x260", {"x260"}),
    };
    struct Case {
        Opt manufacturer, mtm, name;
        R resolution;
        const char* profile;
    } cases[] = {
        {"LENOVO", "20XW", "ThinkPad X1 Carbon Gen 9", R::exact, "x1"},  // exact beats an earlier family
        {"LENOVO", "20Xw", none, R::exact, "x1"},
        {"LENOVO", "21AH", none, R::exact, "t14-early"},
        {"LENOVO", "20XW0", none, R::exact, "x1"},
        {"LENOVO", "20XW00", "THINKPAD x1 carbon", R::family, "x1-family"},  // length differs: no exact
        {"LENOVO", "20F6", "ThinkPad X260", R::family, "x260"},
        {"LENOVO", none, "ThinkPad X1 Nano Gen 1", R::family, "x1-family"},
        {"LENOVO", none, "ThinkPad T14 Gen 3", R::dynamic_probe, nullptr},
        {"lenovo", none, "thinkpad", R::dynamic_probe, nullptr},
        {"LENOVO", none, "IdeaPad 5", R::unsupported, nullptr},
        {"LENOVO", "20F6", none, R::unsupported, nullptr},
        {"Lenovo Group", none, "ThinkPad T14", R::unsupported, nullptr},
        {"Dell Inc.", none, "XPS 13", R::dynamic_probe, nullptr},
        {"ASUSTeK COMPUTER INC.", none, none, R::dynamic_probe, nullptr},
        {"HP", none, none, R::dynamic_probe, nullptr},
        {"Micro-Star International", none, none, R::dynamic_probe, nullptr},
        {"LG Electronics", none, none, R::dynamic_probe, nullptr},
        {"Framework", none, none, R::dynamic_probe, nullptr},
        {"Contoso", none, "Laptop", R::unsupported, nullptr},
        {none, none, "Laptop", R::unsupported, nullptr},
        {none, "21AH", none, R::exact, "t14-early"},
    };
    for (const Case& c : cases) {
        const ProfileMatch match = match_machine_profile(c.manufacturer, c.mtm, c.name, profiles);
        const std::string label = c.manufacturer.value_or("-") + "/" + c.mtm.value_or("-") + "/" + c.name.value_or("-");
        EXPECT_EQ(match.resolution, c.resolution) << label;
        if (c.profile == nullptr) {
            EXPECT_EQ(match.profile, nullptr) << label;
        } else {
            // Ends the whole test on null, because the next line dereferences the pointer; the
            // remaining cases then do not run.
            ASSERT_NE(match.profile, nullptr) << label;
            EXPECT_EQ(match.profile->id, c.profile) << label;
        }
    }
}

TEST(MatchMachineProfile, EmptyListAndEmptyFragment) {
    // Both calls pass the same MTM and name, so the manufacturer alone separates the two results.
    EXPECT_EQ(match_machine_profile("LENOVO", "20XW", "ThinkPad X1", {}).resolution, ProfileResolution::dynamic_probe);
    EXPECT_EQ(match_machine_profile(none, "20XW", "ThinkPad X1", {}).resolution, ProfileResolution::unsupported);

    // An empty fragment is contained in any string, so it matches even an empty name. An absent
    // name gives nothing to search and ends as unsupported.
    const std::vector<MachineProfile> catch_all = {family("any", {""})};
    EXPECT_EQ(match_machine_profile(none, none, "", catch_all).resolution, ProfileResolution::family);
    EXPECT_EQ(match_machine_profile(none, none, none, catch_all).resolution, ProfileResolution::unsupported);
}

TEST(ResolveMachineProfile, UsesTheIdentityAndPointsIntoTheList) {
    const std::vector<MachineProfile> profiles = {model("a", {"20XW"}), model("b", {"20XW"})};
    MachineIdentity identity;
    identity.mtm = "20XW";
    const ProfileMatch match = resolve_machine_profile(identity, profiles);
    EXPECT_EQ(match.resolution, ProfileResolution::exact);
    // Compares addresses, not ids: both profiles claim 20XW, and only a pointer to the first
    // element of the caller's own list passes.
    EXPECT_EQ(match.profile, &profiles[0]);
    EXPECT_EQ(profile_resolution_name(ProfileResolution::dynamic_probe), "dynamic_probe");
}

}  // namespace
}  // namespace mirabex::hal
