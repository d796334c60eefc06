/*
 * Checks the timer rule that switches to the power saver plan on a low battery and later restores
 * the former plan. Each test builds a bench whose scripted provider supplies the power status and
 * whose two plan callbacks stand in for the real tool. It then calls on_auto_quiet_timer and
 * compares the plan calls, the journal, the error lines and the remembered plan. The first test
 * covers one tick from many starting points, the second a run of four ticks sharing one state.
 */
#include "core/actions/auto_quiet_timer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/actions/ui_controller.h"
#include "support/fake_environment.h"
#include "support/scripted_provider.h"
#include "support/temp_dir.h"

using namespace mirabex::ui;
namespace hal = mirabex::hal;

namespace {

constexpr std::string_view kBalanced = hal::kBalancedPlan;
constexpr std::string_view kSaver = hal::kPowerSaverPlan;
// The refusal as it is finally worded: the bench supplies only the part after "accès refusé : ",
// the rest being put in front of it for a denied error.
const std::string kRefused = "accès refusé : powercfg a refusé le plan (1)";

// The rule's surroundings: a scripted power status, a power plan tool that logs its calls, a
// journal in a temporary configuration folder and the standard error lines.
struct PowerSaverBench {
    // Declared first because members are initialised in order and the environment takes its path
    // from this folder.
    mirabex::testing::TempDir root;
    fakes::FakeEnvironment environment{root.fs_path()};
    // The state holds the same object, so a test can still add readings and look at the calls
    // after the set-up.
    std::shared_ptr<fakes::ScriptedProvider> provider = std::make_shared<fakes::ScriptedProvider>();
    std::vector<std::string> plan_calls;
    std::vector<std::string> errors;
    std::string active_plan{kBalanced};
    bool read_fails = false;
    bool set_fails = false;
    AutoQuietTimerState state;

    // The callbacks capture `this`, so a bench has to stay where it was built and must not be
    // copied or moved.
    PowerSaverBench() {
        state.preferences = std::make_shared<Preferences>();
        state.preferences->auto_quiet = true;
        // The cell itself always exists; an empty optional inside it means that there is no plan
        // to go back to.
        state.remembered_plan = std::make_shared<std::optional<hal::PowerPlanGuid>>();
        state.provider = provider;
        state.journal = Journal(environment);
        state.write_error = [this](std::string_view line) { errors.emplace_back(line); };
        state.plans.read_active = [this]() -> hal::HalResult<hal::PowerPlanGuid> {
            // Logged before the failure switch is looked at, so a failed call shows up in
            // plan_calls too.
            plan_calls.push_back("read");
            if (read_fails) return hal::unavailable("powercfg indisponible : introuvable");
            return active_plan;
        };
        state.plans.set_active = [this](std::string_view guid) -> hal::HalResult<mirabex::Unit> {
            plan_calls.push_back("set " + std::string(guid));
            if (set_fails) return hal::denied("powercfg a refusé le plan (1)");
            // Reached only on success: a refused switch leaves the active plan as it was.
            active_plan = guid;
            return mirabex::Unit{};
        };
    }

    // The journal's lines without their time stamp and the two fixed columns.
    std::vector<std::string> journal() const {
        // When no journal was written the file does not open, the loop ends at once and the result
        // is empty, which the quiet cases rely on.
        std::ifstream file(root.fs_path() / "Mirabex" / "journal.log");
        std::vector<std::string> lines;
        const std::string prefix = "1970-01-01T00:00:00Z\tmirabex\tplan d'alimentation\t";
        for (std::string line; std::getline(file, line);) {
            // EXPECT rather than ASSERT, as the fatal form can only be used in a function
            // returning void.
            EXPECT_EQ(line.rfind(prefix, 0), 0U) << line;
            lines.push_back(line.substr(prefix.size()));
        }
        return lines;
    }
};

TEST(AutoQuietTimer, OneTick) {
    struct Case {
        const char* name;
        std::optional<hal::PowerStatus> status;  // none: the read fails
        bool auto_quiet = true;
        bool read_only = false;
        // The plan to return to before the tick; a value here means that the switch has already
        // happened.
        std::optional<std::string> remembered;
        std::string active{kBalanced};
        bool read_fails = false;
        bool set_fails = false;
        std::vector<std::string> plan_calls;
        std::vector<std::string> journal;
        std::vector<std::string> errors;
        std::optional<std::string> remembered_after;
    };
    const std::string set_saver = "set " + std::string(kSaver);
    const std::string set_balanced = "set " + std::string(kBalanced);
    const std::string switched = "économie d'énergie (batterie faible)\tok";
    const std::string restored = "plan précédent restauré (" + std::string(kBalanced) + ")\tok";
    const hal::PowerStatus on_battery_at_10{false, true, 10};
    // The limit is inclusive: 29 and 30 switch, 31 does not. In plan_calls "read" comes before
    // "set", as the plan to return to must be known before it is replaced; when that read fails,
    // no switch is tried. A failed switch leaves nothing remembered, while a failed restore keeps
    // the remembered plan, so the way back is not lost.
    const Case cases[] = {
        {"29 % on battery is low", hal::PowerStatus{false, true, 29}, true, false, {}, std::string(kBalanced), false,
         false, {"read", set_saver}, {switched}, {}, std::string(kBalanced)},
        {"30 % on battery is low, as the setting says", hal::PowerStatus{false, true, 30}, true, false, {},
         std::string(kBalanced), false, false, {"read", set_saver}, {switched}, {}, std::string(kBalanced)},
        {"31 % is not low", hal::PowerStatus{false, true, 31}, true, false, {}, std::string(kBalanced), false, false,
         {}, {}, {}, {}},
        {"an unknown charge is not low", hal::PowerStatus{false, true, std::nullopt}, true, false, {},
         std::string(kBalanced), false, false, {}, {}, {}, {}},
        {"no battery reported changes nothing", hal::PowerStatus{false, false, 20}, true, false, {},
         std::string(kBalanced), false, false, {"read", set_saver}, {switched}, {}, std::string(kBalanced)},
        {"on mains", hal::PowerStatus{true, true, 10}, true, false, {}, std::string(kBalanced), false, false, {}, {},
         {}, {}},
        {"an unknown mains state restores", hal::PowerStatus{std::nullopt, true, 10}, true, false,
         std::string(kBalanced), std::string(kSaver), false, false, {set_balanced}, {restored}, {}, {}},
        {"the setting off restores", on_battery_at_10, false, false, std::string(kBalanced), std::string(kSaver),
         false, false, {set_balanced}, {restored}, {}, {}},
        {"the setting off with nothing remembered", on_battery_at_10, false, false, {}, std::string(kBalanced), false,
         false, {}, {}, {}, {}},
        {"read-only does nothing at all", on_battery_at_10, true, true, {}, std::string(kBalanced), false, false, {},
         {}, {}, {}},
        {"a failed power status skips the tick", std::nullopt, true, false, std::string(kBalanced),
         std::string(kSaver), false, false, {}, {}, {}, std::string(kBalanced)},
        {"already switched", on_battery_at_10, true, false, std::string(kBalanced), std::string(kSaver), false, false,
         {}, {}, {}, std::string(kBalanced)},
        {"Power saver already active is remembered as such", on_battery_at_10, true, false, {}, std::string(kSaver),
         false, false, {"read", set_saver}, {switched}, {}, std::string(kSaver)},
        {"the active plan cannot be read", on_battery_at_10, true, false, {}, std::string(kBalanced), true, false,
         {"read"}, {}, {"plan actif illisible : ressource non disponible : powercfg indisponible : introuvable\n"}, {}},
        {"the switch fails", on_battery_at_10, true, false, {}, std::string(kBalanced), false, true,
         {"read", set_saver}, {"économie d'énergie (batterie faible)\téchec : " + kRefused},
         {"mode silencieux non appliqué : " + kRefused + "\n"}, {}},
        {"the restore fails", hal::PowerStatus{true, true, 80}, true, false, std::string(kBalanced),
         std::string(kSaver), false, true, {set_balanced},
         {"restauration du plan " + std::string(kBalanced) + "\téchec : " + kRefused},
         {"plan précédent non restauré : " + kRefused + "\n"}, std::string(kBalanced)},
    };
    for (const Case& c : cases) {
        // A new bench for each case gives it its own folder, logs and state, so no case sees the
        // traces of another.
        PowerSaverBench bench;
        // Leaving the script empty is what makes the power reading fail.
        if (c.status) bench.provider->power.push_back(*c.status);
        bench.state.preferences->auto_quiet = c.auto_quiet;
        bench.state.read_only = c.read_only;
        *bench.state.remembered_plan = c.remembered;
        bench.active_plan = c.active;
        bench.read_fails = c.read_fails;
        bench.set_fails = c.set_fails;

        UiController::on_auto_quiet_timer(bench.state);

        // The status is read exactly once per tick, even with the setting off; only read-only mode
        // skips it.
        EXPECT_EQ(bench.provider->calls(), c.read_only ? std::vector<std::string>{} : std::vector<std::string>{"power"})
            << c.name;
        EXPECT_EQ(bench.plan_calls, c.plan_calls) << c.name;
        EXPECT_EQ(bench.journal(), c.journal) << c.name;
        EXPECT_EQ(bench.errors, c.errors) << c.name;
        EXPECT_EQ(*bench.state.remembered_plan, c.remembered_after) << c.name;
    }
}

TEST(AutoQuietTimer, SwitchesOnceAndRestoresWhenTheConditionEnds) {
    PowerSaverBench bench;
    const hal::PowerStatus low{false, true, 12};
    // Four readings for four ticks, all at 12 % on battery. The charge never recovers, so the
    // restore at the end can only come from the setting.
    for (int i = 0; i < 3; ++i) bench.provider->power.push_back(low);
    bench.provider->power.push_back(hal::PowerStatus{false, true, 12});

    UiController::on_auto_quiet_timer(bench.state);
    UiController::on_auto_quiet_timer(bench.state);
    bench.active_plan = hal::kHighPerformancePlan;  // the user picks a plan meanwhile
    UiController::on_auto_quiet_timer(bench.state);
    bench.state.preferences->auto_quiet = false;  // the same cell the settings toggle writes
    UiController::on_auto_quiet_timer(bench.state);

    // Three calls in four ticks: the first tick reads and switches, the second and third do
    // nothing, the last restores. The third leaves the user's own choice alone instead of forcing
    // the saver plan again.
    EXPECT_EQ(bench.plan_calls,
              (std::vector<std::string>{"read", "set " + std::string(kSaver), "set " + std::string(kBalanced)}));
    // The plan remembered at the first tick comes back, not the high performance plan picked in
    // between.
    EXPECT_EQ(bench.active_plan, kBalanced);
    EXPECT_EQ(*bench.state.remembered_plan, std::nullopt);
    // One line for the switch and one for the restore; the idle ticks write none.
    EXPECT_EQ(bench.journal().size(), 2U);
}

}  // namespace
