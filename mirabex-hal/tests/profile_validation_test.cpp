/*
 * Pins the rules a machine profile must meet and the exact French text reported for the first one
 * broken. cap() and profile() build values that pass by default, so each table row spells out just
 * what it tests, and validate_machine_profile runs on every row. The expected order is schema
 * version, blank id, criteria required by the scope, MTM form, then the capabilities one after
 * another. The last test feeds TOML text to parse_machine_profile, which reads the document first
 * and validates it afterwards.
 */
#include <gtest/gtest.h>

#include "mirabex/hal/profile.h"

namespace mirabex::hal {
namespace {

// The defaults pass validation by themselves: one non-blank source, and a confidence that needs no
// validated_on. A row that wants a fault has to override the matching argument.
Capability cap(std::string id, std::vector<std::string> sources = {"s"}, Confidence confidence = Confidence::documented,
               std::optional<std::string> validated_on = std::nullopt, std::optional<Bounds> bounds = std::nullopt) {
    Capability c;
    c.id = std::move(id);
    c.label = "L";
    c.access = Access{Access::PlatformProfile{}};
    c.confidence = confidence;
    c.sources = std::move(sources);
    c.validated_on = std::move(validated_on);
    c.bounds = bounds;
    return c;
}

// The id and version come last because few rows change them; the expected messages rely on the
// default id t14.
MachineProfile profile(ProfileScope scope, std::vector<std::string> mtm, std::vector<std::string> names,
                       std::vector<Capability> capabilities = {}, std::string id = "t14", std::uint32_t version = 1) {
    MachineProfile p;
    p.schema_version = version;
    p.id = std::move(id);
    p.scope = scope;
    p.matches.mtm = std::move(mtm);
    p.matches.version_contains = std::move(names);
    p.capabilities = std::move(capabilities);
    return p;
}

TEST(ValidateMachineProfile, AppliesTheRulesInOrderAndReportsTheFirst) {
    using S = ProfileScope;
    // Rows with two faults fix the order of the rules: the third "fan" also lacks a source, yet
    // the duplicate is reported. Ids are compared with case, so Fan and fan may coexist. An MTM is
    // four ASCII letters or digits, in a family too. One non-blank source is enough, so {"",
    // "doc"} passes and {"", " "} does not. A blank validated_on counts as missing, while "2024"
    // is accepted. Equal bounds such as 4 and 4 are valid; 5 and 4 are inverted.
    struct Case {
        MachineProfile profile;
        const char* text;  // nullptr when valid
    } cases[] = {
        {profile(S::model, {"20XW"}, {}), nullptr},
        {profile(S::model, {"20xw", "21CB"}, {"X1"}), nullptr},
        {profile(S::family, {}, {"X1 Carbon"}), nullptr},
        {profile(S::family, {"20XW"}, {""}), nullptr},
        // Version first, even with a blank id and no criteria.
        {profile(S::model, {}, {}, {}, "", 2), "version de schéma 2 non supportée (attendu 1)"},
        {profile(S::model, {}, {}, {}, "   "), "profil «     » : identifiant vide"},
        {profile(S::model, {}, {}, {}, "\u00a0\t"), "profil « \u00a0\t » : identifiant vide"},
        {profile(S::model, {}, {"X1"}), "profil « t14 » : profil de modèle sans MTM"},
        {profile(S::family, {"20XW"}, {}), "profil « t14 » : profil de famille sans nom commercial"},
        {profile(S::model, {"20XW", "20X"}, {}), "profil « t14 » : MTM mal formé : « 20X »"},
        {profile(S::model, {"20XW "}, {}), "profil « t14 » : MTM mal formé : « 20XW  »"},
        {profile(S::model, {"20-W", "20X"}, {}), "profil « t14 » : MTM mal formé : « 20-W »"},
        {profile(S::model, {"20ÉW"}, {}), "profil « t14 » : MTM mal formé : « 20ÉW »"},
        {profile(S::family, {"bad"}, {"X1"}), "profil « t14 » : MTM mal formé : « bad »"},
        {profile(S::model, {"20XW"}, {}, {cap("Fan"), cap("fan")}), nullptr},
        {profile(S::model, {"20XW"}, {}, {cap("fan"), cap("x"), cap("fan", {})}),
         "profil « t14 » : capacité dupliquée : fan"},
        {profile(S::model, {"20XW"}, {}, {cap("fan", {"", " "})}), "profil « t14 » : capacité fan sans source"},
        {profile(S::model, {"20XW"}, {}, {cap("fan", {})}), "profil « t14 » : capacité fan sans source"},
        {profile(S::model, {"20XW"}, {}, {cap("fan", {"", "doc"})}), nullptr},
        {profile(S::model, {"20XW"}, {}, {cap("fan", {"s"}, Confidence::documented)}), nullptr},
        {profile(S::model, {"20XW"}, {}, {cap("fan", {"s"}, Confidence::validated)}),
         "profil « t14 » : capacité fan « validated » sans validated_on"},
        {profile(S::model, {"20XW"}, {}, {cap("fan", {"s"}, Confidence::validated, "")}),
         "profil « t14 » : capacité fan « validated » sans validated_on"},
        {profile(S::model, {"20XW"}, {}, {cap("fan", {"s"}, Confidence::validated, "  ")}),
         "profil « t14 » : capacité fan « validated » sans validated_on"},
        {profile(S::model, {"20XW"}, {}, {cap("fan", {"s"}, Confidence::validated, "2024")}), nullptr},
        {profile(S::model, {"20XW"}, {}, {cap("fan", {"s"}, Confidence::assumed, std::nullopt, Bounds{4, 4})}), nullptr},
        {profile(S::model, {"20XW"}, {}, {cap("fan", {"s"}, Confidence::assumed, std::nullopt, Bounds{5, 4})}),
         "profil « t14 » : bornes inversées pour fan"},
        // Within a capability the source rule comes before the bounds rule.
        {profile(S::model, {"20XW"}, {}, {cap("fan", {}, Confidence::validated, std::nullopt, Bounds{5, 4})}),
         "profil « t14 » : capacité fan sans source"},
        // The first failing capability ends validation.
        {profile(S::model, {"20XW"}, {},
                 {cap("a", {"s"}, Confidence::assumed, std::nullopt, Bounds{5, 4}), cap("b", {})}),
         "profil « t14 » : bornes inversées pour a"},
    };
    for (const Case& c : cases) {
        auto valid = validate_machine_profile(c.profile);
        if (c.text == nullptr) {
            EXPECT_TRUE(valid) << c.profile.id << " " << (valid ? "" : valid.error().text());
        } else {
            // Stops the test if validation succeeded, since there would be no error to read on the
            // next line.
            ASSERT_FALSE(valid) << c.text;
            EXPECT_EQ(valid.error().text(), c.text);
        }
    }
}

TEST(ParseMachineProfile, ReadingComesBeforeValidation) {
    // Missing id and a bad version: the reader's fault wins.
    auto parsed = parse_machine_profile("schema_version = 2\ndisplay_name = \"\"\nscope = \"model\"\n[matches]\n");
    ASSERT_FALSE(parsed);
    ASSERT_TRUE(std::holds_alternative<ProfileError::Toml>(parsed.error().value));
    // Searching backwards from position 0 can match only at the start, so this is a prefix test;
    // whatever the reader adds after the prefix is left open.
    EXPECT_EQ(parsed.error().text().rfind("TOML invalide : ligne 1, colonne 1 : missing field `id`", 0), 0u);

    // The id is now present but empty, so reading succeeds and validation takes over. The document
    // also has a blank id and no MTM, yet the version is the fault reported.
    parsed = parse_machine_profile("schema_version = 2\nid = \"\"\ndisplay_name = \"\"\nscope = \"model\"\n[matches]\n");
    ASSERT_FALSE(parsed);
    // The pointer leads into the error held by parsed, so it must not be used after parsed is
    // assigned again below.
    const auto* version = std::get_if<ProfileError::UnsupportedSchemaVersion>(&parsed.error().value);
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(version->version, 2u);

    // A minimal valid document: an empty display name is accepted, matches may be an inline table,
    // and leaving out the capabilities gives an empty list.
    parsed = parse_machine_profile("schema_version = 1\nid = \"x\"\ndisplay_name = \"\"\nscope = \"model\"\n"
                                   "matches = { mtm = [\"20XW\"] }\n");
    ASSERT_TRUE(parsed);
    EXPECT_TRUE(parsed->capabilities.empty());
}

}  // namespace
}  // namespace mirabex::hal
