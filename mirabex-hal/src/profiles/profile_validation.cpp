// The rules a machine profile must satisfy once read, and the texts of ProfileError.
#include <string_view>
#include <unordered_set>

#include <fmt/format.h>

#include "mirabex/hal/profile.h"
#include "mirabex/hal/text.h"

namespace mirabex::hal {

namespace {

// Whitespace alone counts as blank, so a field holding only spaces is refused like an empty one.
bool is_blank(std::string_view s) { return text::trim(text::decode_utf8_lossy(s)).empty(); }

// Four ASCII letters or digits: "21HM" passes, "21H" and "21-M" do not. Explicit ranges keep the
// result independent of the locale and avoid passing a negative char to the ctype functions.
bool is_well_formed_mtm(std::string_view mtm) {
    if (mtm.size() != 4) return false;
    for (const char c : mtm) {
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        const bool digit = c >= '0' && c <= '9';
        if (!letter && !digit) return false;
    }
    return true;
}

Failure<ProfileError> invalid(const MachineProfile& profile, std::string message) {
    return fail(ProfileError{ProfileError::Invalid{profile.id, std::move(message)}});
}

}  // namespace

// The last branch takes whatever alternative is left, so a new one added to the variant lands
// there and must have `id` and `message`, or get its own branch.
std::string ProfileError::text() const {
    return std::visit(
        [](const auto& error) -> std::string {
            using E = std::decay_t<decltype(error)>;
            if constexpr (std::is_same_v<E, Toml>) {
                return "TOML invalide : " + error.message;
            } else if constexpr (std::is_same_v<E, UnsupportedSchemaVersion>) {
                return fmt::format("version de schéma {} non supportée (attendu {})", error.version,
                                   supported_profile_schema_version);
            } else {
                return fmt::format("profil « {} » : {}", error.id, error.message);
            }
        },
        value);
}

// Stops at the first broken rule, so the order decides which error is reported. The schema version
// comes first because the later rules assume the supported layout.
Status<ProfileError> validate_machine_profile(const MachineProfile& profile) {
    if (profile.schema_version != supported_profile_schema_version) {
        return fail(ProfileError{ProfileError::UnsupportedSchemaVersion{profile.schema_version}});
    }
    if (is_blank(profile.id)) return invalid(profile, "identifiant vide");
    // Each scope needs the list that match_machine_profile searches for it: name fragments for a
    // family, MTMs for a model. Without it the profile could never be selected.
    switch (profile.scope) {
        case ProfileScope::family:
            if (profile.matches.version_contains.empty()) return invalid(profile, "profil de famille sans nom commercial");
            break;
        case ProfileScope::model:
            if (profile.matches.mtm.empty()) return invalid(profile, "profil de modèle sans MTM");
            break;
    }
    // Runs for both scopes, so MTMs listed in a family profile must be well formed too, even
    // though they are not required there.
    for (const std::string& mtm : profile.matches.mtm) {
        if (!is_well_formed_mtm(mtm)) return invalid(profile, fmt::format("MTM mal formé : « {} »", mtm));
    }
    // The views point at the ids inside `profile`, which outlives the set, so no string is copied.
    std::unordered_set<std::string_view> ids;
    for (const Capability& capability : profile.capabilities) {
        if (!ids.insert(capability.id).second) return invalid(profile, "capacité dupliquée : " + capability.id);
        bool has_source = false;
        // One non-blank source is enough. Blank entries beside it are tolerated, while an empty
        // list leaves the flag false and fails.
        for (const std::string& source : capability.sources) has_source = has_source || !is_blank(source);
        if (!has_source) return invalid(profile, fmt::format("capacité {} sans source", capability.id));
        if (capability.confidence == Confidence::validated &&
            (!capability.validated_on || is_blank(*capability.validated_on))) {
            return invalid(profile, fmt::format("capacité {} « validated » sans validated_on", capability.id));
        }
        // Equal bounds are accepted: a minimum of 5 with a maximum of 5 allows a single value.
        if (capability.bounds && capability.bounds->min > capability.bounds->max) {
            return invalid(profile, "bornes inversées pour " + capability.id);
        }
    }
    return Unit{};
}

Result<MachineProfile, ProfileError> parse_machine_profile(std::string_view text, FaultDetail detail) {
    auto profile = read_machine_profile(text, detail);
    if (!profile) return fail(ProfileError{ProfileError::Toml{std::move(profile).error()}});
    if (auto valid = validate_machine_profile(*profile); !valid) return fail(std::move(valid).error());
    // Moved out only after validation, which still needs the profile intact.
    return std::move(*profile);
}

}  // namespace mirabex::hal
