// The `detect` and `profiles` JSON reports.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mirabex/hal/firmware.h"
#include "mirabex/hal/identity.h"
#include "mirabex/hal/profile.h"
#include "mirabex/hal/result.h"

namespace mirabex::cli {

// Shown at the head of both reports and in the interface.
inline constexpr std::string_view kNotice =
    "Mirabex est un projet indépendant et non officiel, sans lien avec les constructeurs des machines "
    "qu'il inspecte. Il est fourni tel quel, sans aucune garantie : vous l'utilisez sous votre propre "
    "responsabilité.";

struct DetectReport {
    std::string backend;  // the word of the build's backend: windows-native or linux-native
    hal::MachineIdentity identity;
    std::string resolution;  // exact, family, dynamic_probe or unsupported
    std::optional<std::string> profile_id;
    std::size_t profiles_loaded = 0;
};

struct ProfileSummary {
    std::string id;
    std::string display_name;
    std::string scope;  // model or family
    std::size_t capabilities = 0;
};

// The profiles of the folder, or "profils (<folder>) : <cause>".
Result<std::vector<hal::MachineProfile>, std::string> load_profiles_or_error(const std::string& profiles_dir);
std::vector<ProfileSummary> summarize_profiles(const std::vector<hal::MachineProfile>& profiles);

// Two-space pretty JSON in record order, without a final line feed.
std::string render_detect_report(const DetectReport& report);
std::string render_profiles_report(const std::vector<ProfileSummary>& profiles);

// What `detect` says it reads the machine through: "windows-native" or "linux-native".
std::string_view detect_backend_name() noexcept;

// The report's JSON text, or the error text written after "erreur : ".
Result<std::string, std::string> detect_report(const std::string& profiles_dir, hal::FirmwareTableSource& firmware);
Result<std::string, std::string> profiles_report(const std::string& profiles_dir);

}  // namespace mirabex::cli
