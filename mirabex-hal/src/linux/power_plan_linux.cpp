// The active power plan through power-profiles-daemon: its three profiles stand for the
// three plans the program knows.
#include <array>

#include "mirabex/hal/power_plan.h"
#include "mirabex/hal/text.h"

namespace mirabex::hal {
namespace {

// Reads and sets the active plan by running powerprofilesctl and translating between profile names
// and plan GUIDs through a single table. Reading runs "get" and looks the answer up by profile;
// setting looks the GUID up first, then runs "set". Both sort failures alike: a program that did
// not run or ran too long, a missing daemon, a refusal, a value outside the table.
struct ProfilePlan {
    std::string_view profile;
    std::string_view plan;
};

constexpr std::array<ProfilePlan, 3> kProfiles = {{
    {"balanced", kBalancedPlan},
    {"performance", kHighPerformancePlan},
    {"power-saver", kPowerSaverPlan},
}};

// A caller may shorten the time bound but not extend it past kPowerPlanToolTimeout; the other
// options pass through unchanged.
ProgramOptions bounded(ProgramOptions options) {
    options.timeout = std::min(options.timeout, std::chrono::duration_cast<std::chrono::milliseconds>(kPowerPlanToolTimeout));
    return options;
}

HalError program_failure(const ProgramError& error) {
    if (error.kind == ProgramError::Kind::TimedOut) {
        return HalError::unavailable("powerprofilesctl sans réponse après " +
                                     text::format_integer(kPowerPlanToolTimeout.count()) + " s, arrêté");
    }
    return HalError::unavailable("powerprofilesctl indisponible : " + error.text);
}

// powerprofilesctl reports a daemon that is not running through D-Bus errors on stderr.
bool daemon_missing(const std::string& standard_error) {
    // One sign anywhere in the text is enough, and the match is case-sensitive.
    for (const char* sign : {"ServiceUnknown", "NameHasNoOwner", "not provided by any", "Could not connect"}) {
        if (standard_error.find(sign) != std::string::npos) return true;
    }
    return false;
}

constexpr const char* kNoDaemon = "power-profiles-daemon absent ou arrêté";

}  // namespace

HalResult<PowerPlanGuid> active_power_plan(const ProgramOptions& options) {
    auto run = run_program_captured("powerprofilesctl", {"get"}, bounded(options));
    if (!run) return fail(program_failure(run.error()));
    if (run->exit_code != 0) {
        // Looked at before the general refusal, so that a stopped daemon is reported as
        // unavailable and not as denied.
        if (daemon_missing(run->standard_error)) return unavailable(kNoDaemon);
        return denied("powerprofilesctl a refusé la lecture du plan");
    }
    const std::string output = text::decode_utf8_lossy(run->standard_output);
    const auto profile = text::trim(output);
    for (const auto& entry : kProfiles) {
        // The whole trimmed output must equal a profile name, case included: extra text around
        // "balanced" makes it unknown.
        if (profile == entry.profile) return PowerPlanGuid(entry.plan);
    }
    // Only the first line goes into the message: the rest is whatever else the program printed.
    const auto first_line = text::trim(profile.substr(0, profile.find_first_of("\r\n")));
    return invalid("profil d'alimentation inconnu : " + std::string(first_line));
}

HalResult<Unit> set_active_power_plan(std::string_view guid, const ProgramOptions& options) {
    const ProfilePlan* target = nullptr;
    for (const auto& entry : kProfiles) {
        // GUIDs are compared without regard to ASCII case, unlike the profile names above.
        if (text::ascii_iequals(guid, entry.plan)) target = &entry;
    }
    // An unknown plan is turned away before any program starts, so the active profile stays as it
    // was.
    if (target == nullptr) return invalid("plan d'alimentation sans profil correspondant : " + std::string(guid));
    auto run = run_program_captured("powerprofilesctl", {"set", std::string(target->profile)}, bounded(options));
    if (!run) return fail(program_failure(run.error()));
    if (run->exit_code != 0) {
        if (daemon_missing(run->standard_error)) return unavailable(kNoDaemon);
        return denied("powerprofilesctl a refusé le plan (" + exit_status_text(run->exit_code) + ")");
    }
    return Unit{};
}

HalResult<PowerPlanGuid> active_power_plan() { return active_power_plan(ProgramOptions{}); }
HalResult<Unit> set_active_power_plan(std::string_view guid) { return set_active_power_plan(guid, ProgramOptions{}); }

}  // namespace mirabex::hal
