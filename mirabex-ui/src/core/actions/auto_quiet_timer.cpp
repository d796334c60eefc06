/*
 * Each tick weighs the power status against one shared cell, the remembered plan: empty means this
 * rule has switched nothing, filled means it has, and holds the plan to put back. A low battery
 * with an empty cell reads the active plan, sets Power saver and then fills the cell; the end of
 * that condition with a filled cell sets the old plan and empties it. A step that fails leaves the
 * cell as it was, so the next tick tries again.
 */
#include "core/actions/auto_quiet_timer.h"

#include <fmt/format.h>

#include "core/actions/ui_controller.h"

namespace mirabex::ui {

namespace {

constexpr std::string_view kLowBatteryDetail = "économie d'énergie (batterie faible)";

// A charge of 30 counts as low and 31 does not; an unknown charge is not low.
bool battery_low(const hal::PowerStatus& status, bool auto_quiet) {
    // Whether a battery is present does not matter: a charge below the bound on battery power does.
    return status.ac_online == false && auto_quiet && status.percent && *status.percent <= kLowBatteryPercent;
}

}  // namespace

PowerPlanControl PowerPlanControl::system() {
    return PowerPlanControl{[] { return hal::active_power_plan(); },
                            [](std::string_view guid) { return hal::set_active_power_plan(guid); }};
}

namespace UiController {

void on_auto_quiet_timer(AutoQuietTimerState& state) {
    if (state.read_only) return;
    const auto status = state.provider->read_power_status();
    if (!status) return;  // tried again at the next tick

    std::optional<hal::PowerPlanGuid>& remembered = *state.remembered_plan;
    if (battery_low(*status, state.preferences->auto_quiet)) {
        if (remembered) return;  // already switched by this rule
        // Read before the switch: afterwards the active plan would be Power saver, and the one to
        // put back would be lost.
        auto active = state.plans.read_active();
        if (!active) {
            state.write_error(fmt::format("plan actif illisible : {}\n", hal::hal_error_display(active.error())));
            return;
        }
        const auto switched = state.plans.set_active(hal::kPowerSaverPlan);
        if (switched) {
            remembered = std::move(*active);
            state.journal.record(true, journal_action::kPowerPlan, kLowBatteryDetail, JournalOutcome::ok());
        } else {
            const std::string error = hal::hal_error_display(switched.error());
            state.write_error(fmt::format("mode silencieux non appliqué : {}\n", error));
            state.journal.record(true, journal_action::kPowerPlan, kLowBatteryDetail, JournalOutcome::failed(error));
        }
        return;
    }

    // Switching the preference off also ends the condition, so at 25 % on battery the next tick
    // restores the plan.
    if (!remembered) return;
    const auto restored = state.plans.set_active(*remembered);
    if (restored) {
        state.journal.record(true, journal_action::kPowerPlan, fmt::format("plan précédent restauré ({})", *remembered),
                             JournalOutcome::ok());
        // Emptied last, since the journal entry above still prints the plan.
        remembered.reset();
    } else {
        const std::string error = hal::hal_error_display(restored.error());
        state.write_error(fmt::format("plan précédent non restauré : {}\n", error));
        state.journal.record(true, journal_action::kPowerPlan, fmt::format("restauration du plan {}", *remembered),
                             JournalOutcome::failed(error));
    }
}

}  // namespace UiController

}  // namespace mirabex::ui
