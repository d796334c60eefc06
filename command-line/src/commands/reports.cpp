// Loading the profiles and the identity for the two reports.
#include "commands/reports.h"

#include "mirabex/hal/profile_loader.h"
#include "mirabex/hal/profile_resolution.h"
#include "mirabex/hal/text.h"

namespace mirabex::cli {

// The folder is opened with its name as given; only the copy put in the message is made valid
// UTF-8.
Result<std::vector<hal::MachineProfile>, std::string> load_profiles_or_error(const std::string& profiles_dir) {
    auto profiles = hal::load_machine_profiles(profiles_dir);
    if (!profiles) return fail("profils (" + text::decode_utf8_lossy(profiles_dir) + ") : " + profiles.error().message);
    // Moves the vector out of the local result, which spares a copy of every profile.
    return std::move(*profiles);
}

std::vector<ProfileSummary> summarize_profiles(const std::vector<hal::MachineProfile>& profiles) {
    std::vector<ProfileSummary> out;
    out.reserve(profiles.size());
    for (const hal::MachineProfile& p : profiles) {
        out.push_back({p.id, p.display_name, std::string(hal::profile_scope_name(p.scope)), p.capabilities.size()});
    }
    return out;
}

// Profiles are loaded before the firmware is read, so when both would fail the caller gets the
// profile error.
Result<std::string, std::string> detect_report(const std::string& profiles_dir, hal::FirmwareTableSource& firmware) {
    auto profiles = load_profiles_or_error(profiles_dir);
    if (!profiles) return fail(profiles.error());
    auto identity = hal::read_machine_identity(firmware);
    if (!identity) return fail(hal::hal_error_display(identity.error()));
    // Has to run before the identity is moved into the report below; after that move the local one
    // no longer holds its values.
    const hal::ProfileMatch match = hal::resolve_machine_profile(*identity, *profiles);
    DetectReport report;
    report.backend = std::string(detect_backend_name());
    report.identity = std::move(*identity);
    report.resolution = std::string(hal::profile_resolution_name(match.resolution));
    // Without a matching profile the id stays unset and prints as null; the report still succeeds,
    // and the resolution word tells the outcome.
    if (match.profile) report.profile_id = match.profile->id;
    // Counts what was loaded from the folder, whether or not one matched.
    report.profiles_loaded = profiles->size();
    return render_detect_report(report);
}

Result<std::string, std::string> profiles_report(const std::string& profiles_dir) {
    auto profiles = load_profiles_or_error(profiles_dir);
    if (!profiles) return fail(profiles.error());
    return render_profiles_report(summarize_profiles(*profiles));
}

}  // namespace mirabex::cli
