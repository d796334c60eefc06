// The active power plan through powercfg.exe.
#include "mirabex/hal/power_plan.h"
#include "mirabex/hal/text.h"

namespace mirabex::hal {
namespace {

// Reads or switches the active power plan by running powercfg.exe. A program that cannot run or
// times out gives unavailable, a nonzero exit code gives denied, and output without a GUID gives
// invalid. The overloads without options use default ones.
HalError program_failure(const ProgramError& error) {
    if (error.kind == ProgramError::Kind::TimedOut) {
        return HalError::unavailable("powercfg sans réponse après " +
                                     text::format_integer(kPowerPlanToolTimeout.count()) + " s, arrêté");
    }
    return HalError::unavailable("powercfg indisponible : " + error.text);
}

ProgramOptions bounded(ProgramOptions options) {
    // A caller can shorten the wait but not extend it past kPowerPlanToolTimeout. The cast gives
    // std::min two operands of the same type.
    options.timeout = std::min(options.timeout, std::chrono::duration_cast<std::chrono::milliseconds>(kPowerPlanToolTimeout));
    return options;
}

}  // namespace

HalResult<PowerPlanGuid> active_power_plan(const ProgramOptions& options) {
    auto run = run_program_captured("powercfg.exe", {"/getactivescheme"}, bounded(options));
    if (!run) return fail(program_failure(run.error()));
    if (run->exit_code != 0) return denied("powercfg a refusé la lecture du plan");
    // The GUID is searched for in the captured output, so the text around it need not be known
    // here.
    if (auto guid = find_power_plan_guid(run->standard_output)) return std::move(*guid);
    return invalid("GUID du plan actif introuvable");
}

HalResult<Unit> set_active_power_plan(std::string_view guid, const ProgramOptions& options) {
    auto run = run_program_status("powercfg.exe", {"/setactive", std::string(guid)}, bounded(options));
    if (!run) return fail(program_failure(run.error()));
    if (*run != 0) return denied("powercfg a refusé le plan (" + exit_status_text(*run) + ")");
    return Unit{};
}

HalResult<PowerPlanGuid> active_power_plan() { return active_power_plan(ProgramOptions{}); }
HalResult<Unit> set_active_power_plan(std::string_view guid) { return set_active_power_plan(guid, ProgramOptions{}); }

}  // namespace mirabex::hal
