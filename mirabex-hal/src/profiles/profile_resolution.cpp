// Matching the machine identity against the loaded profiles: MTM first, then name fragments.
#include "mirabex/hal/profile_resolution.h"

#include <array>

#include "mirabex/hal/text.h"

namespace mirabex::hal {

namespace {

// Makers whose laptops are worth probing without a profile, as searched in the manufacturer.
constexpr std::array<std::string_view, 19> known_laptop_makers = {
    "framework", "asus",          "asustek", "hp",     "hewlett-packard", "dell",      "acer",
    "msi",       "micro-star",    "razer",   "samsung", "lg electronics", "gigabyte",  "huawei",
    "microsoft", "toshiba",       "fujitsu", "panasonic", "alienware",
};

}  // namespace

// The unsupported case breaks out to the final return, so a value outside the listed enumerators
// also gets a valid name. With no default label, compilers can still warn when a new enumerator is
// not handled.
std::string_view profile_resolution_name(ProfileResolution resolution) noexcept {
    switch (resolution) {
        case ProfileResolution::exact: return "exact";
        case ProfileResolution::family: return "family";
        case ProfileResolution::dynamic_probe: return "dynamic_probe";
        case ProfileResolution::unsupported: break;
    }
    return "unsupported";
}

// The maker must equal "lenovo" as a whole, ignoring ASCII case, while the display name need only
// contain "thinkpad". "LENOVO" with "ThinkPad X1" passes; a missing value on either side gives
// false.
bool is_lenovo_thinkpad(const std::optional<std::string>& manufacturer, const std::optional<std::string>& display_name) {
    return manufacturer && text::ascii_iequals(*manufacturer, "lenovo") && display_name &&
           text::ascii_icontains(*display_name, "thinkpad");
}

// The search is for a substring, so "ASUSTeK COMPUTER INC." matches on "asus". Lenovo is not in
// the table: its machines reach probing only through is_lenovo_thinkpad.
bool is_known_laptop_vendor(const std::optional<std::string>& manufacturer) {
    if (!manufacturer) return false;
    for (const std::string_view maker : known_laptop_makers) {
        if (text::ascii_icontains(*manufacturer, maker)) return true;
    }
    return false;
}

// The returned pointer refers into `profiles`, so the caller must keep that storage alive and
// unmoved while using the match. It is null for dynamic_probe and unsupported.
ProfileMatch match_machine_profile(const std::optional<std::string>& manufacturer, const std::optional<std::string>& mtm,
                                   const std::optional<std::string>& display_name,
                                   std::span<const MachineProfile> profiles) {
    if (mtm) {
        // This pass covers the whole span before any family is tried, so a model profile listed
        // last still beats a family profile listed first. Among several candidates the earliest in
        // the span wins.
        for (const MachineProfile& profile : profiles) {
            if (profile.scope != ProfileScope::model) continue;
            for (const std::string& candidate : profile.matches.mtm) {
                if (text::ascii_iequals(candidate, *mtm)) return {ProfileResolution::exact, &profile};
            }
        }
    }
    if (display_name) {
        const std::string name = text::ascii_lowercase(*display_name);
        for (const MachineProfile& profile : profiles) {
            if (profile.scope != ProfileScope::family) continue;
            for (const std::string& fragment : profile.matches.version_contains) {
                if (name.find(text::ascii_lowercase(fragment)) != std::string::npos) {
                    return {ProfileResolution::family, &profile};
                }
            }
        }
    }
    // Reached only when no profile matched, so a known maker never hides a profile.
    if (is_lenovo_thinkpad(manufacturer, display_name) || is_known_laptop_vendor(manufacturer)) {
        return {ProfileResolution::dynamic_probe, nullptr};
    }
    return {ProfileResolution::unsupported, nullptr};
}

ProfileMatch resolve_machine_profile(const MachineIdentity& identity, std::span<const MachineProfile> profiles) {
    return match_machine_profile(identity.manufacturer, identity.mtm, identity.display_name, profiles);
}

}  // namespace mirabex::hal
