// Which machine profile describes this machine, or whether it is still worth probing.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "mirabex/hal/identity.h"
#include "mirabex/hal/profile.h"

namespace mirabex::hal {

enum class ProfileResolution : std::uint8_t { exact = 0, family = 1, dynamic_probe = 2, unsupported = 3 };
// "exact", "family", "dynamic_probe" or "unsupported".
std::string_view profile_resolution_name(ProfileResolution resolution) noexcept;

// `profile` points into the caller's list and is set exactly for `exact` and `family`.
struct ProfileMatch {
    ProfileResolution resolution = ProfileResolution::unsupported;
    const MachineProfile* profile = nullptr;
};

ProfileMatch resolve_machine_profile(const MachineIdentity& identity, std::span<const MachineProfile> profiles);

ProfileMatch match_machine_profile(const std::optional<std::string>& manufacturer, const std::optional<std::string>& mtm,
                                   const std::optional<std::string>& display_name,
                                   std::span<const MachineProfile> profiles);

// Manufacturer exactly "lenovo" (ASCII case ignored) and a commercial name containing "thinkpad".
bool is_lenovo_thinkpad(const std::optional<std::string>& manufacturer, const std::optional<std::string>& display_name);
// Manufacturer containing the name of one of the laptop makers the tool knows.
bool is_known_laptop_vendor(const std::optional<std::string>& manufacturer);

}  // namespace mirabex::hal
