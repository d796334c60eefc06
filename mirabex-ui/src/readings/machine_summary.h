// What start-up keeps of the machine for the profile export and the health report: the
// identity as read, and the outcome of matching it against the machine profiles.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "mirabex/hal/profile.h"

namespace mirabex::ui {

struct MachineSummary {
    // The matched profile's capabilities, in profile order; empty without a matched profile.
    std::vector<hal::Capability> capabilities;
    std::optional<std::string> manufacturer;
    std::optional<std::string> mtm;
    std::optional<std::string> model;  // the commercial name
    // The last three as the SMBIOS record gives them.
    std::optional<std::string> bios_vendor;
    std::optional<std::string> bios_version;
    std::optional<std::string> bios_release_date;
    std::optional<std::string> profile_id;
    std::optional<std::string> profile_name;  // the matched profile's display name
    // "exact", "family", "probe" or "none" ("none" also when the identity or the profiles
    // folder could not be read: nothing matched), and the platform word of this build.
    std::string resolution = "none";
    std::string backend = "windows";
    // "model" or "family": the matched profile's own scope.
    std::optional<std::string> scope;

    friend bool operator==(const MachineSummary&, const MachineSummary&) = default;
};

}  // namespace mirabex::ui
