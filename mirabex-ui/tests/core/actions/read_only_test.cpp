// Read-only mode across every action that would change the machine or the Run value: each is
// refused with its own text and one journal line, and none of them reaches the machine.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

#include "support/controller_fixture.h"

namespace mirabex::ui {
namespace {

using fakes::ControllerFixture;

class ReadOnlyMode : public ControllerFixture {
protected:
    ReadOnlyMode() {
        read_only();
        window->user_sets("backlight_available", true);
        window->user_sets("undervolt_offset_mv", -30);
        window->user_sets("undervolt_write_enabled", true);
        *context->remembered_plan = hal::PowerPlanGuid(hal::kHighPerformancePlan);
    }
};

struct Refusal {
    const char* name;
    std::function<void(const UiContext&)> act;
    // Where the refusal shows: a window property, or the icon's "tooltip", and its text entry.
    const char* property;
    std::size_t entry;
    // The journal line without its time stamp; none for the toggles, which do nothing at all.
    std::optional<std::string> journal;
};

TEST_F(ReadOnlyMode, EveryChangeIsRefusedWithItsTextAndJournalLineAndTouchesNothing) {
    const Refusal refusals[] = {
        {"tray power plan", [](const UiContext& c) { UiController::on_tray_power_plan(c, 2); }, "tooltip", 194,
         "utilisateur\tplan d'alimentation\tprofil 2\tnon appliqué : mode lecture seule"},
        {"reset everything", UiController::on_reset_all, "reset_all_status", 198,
         "utilisateur\tréinitialisation\ttout remettre à zéro\tnon appliqué : mode lecture seule"},
        {"backlight level", UiController::on_backlight_level, "backlight_status", 193,
         "utilisateur\trétroéclairage\tniveau 1\tnon appliqué : mode lecture seule"},
        {"undervolt confirmation", UiController::on_undervolt_confirm, "undervolt_status", 193,
         "utilisateur\tundervolt\t-30 mV\tnon appliqué : mode lecture seule"},
        {"start with Windows", [](const UiContext& c) { UiController::on_start_with_windows_toggled(c, true); },
         nullptr, 0, "utilisateur\tdémarrage Windows\tactivation : true\tnon appliqué : mode lecture seule"},
        {"automatic power saver", [](const UiContext& c) { UiController::on_auto_quiet_toggled(c, true); }, nullptr, 0,
         std::nullopt},
        {"run in background", [](const UiContext& c) { UiController::on_run_in_background_toggled(c, false); },
         nullptr, 0, std::nullopt},
    };
    for (const UiTexts* texts : {&UiTexts::french(), &UiTexts::english()}) {
        context->texts = texts;
        for (const Refusal& refusal : refusals) {
            SCOPED_TRACE(::testing::Message() << refusal.name << (texts == &UiTexts::english() ? " (en)" : " (fr)"));
            std::filesystem::remove_all(folder.fs_path() / "Mirabex");
            tray->tooltip = "Mirabex";
            refusal.act(*context);
            if (refusal.property != nullptr) {
                const bool on_icon = std::string_view(refusal.property) == "tooltip";
                EXPECT_EQ(on_icon ? tray->tooltip : window->text(refusal.property), (*texts)[refusal.entry]);
            }
            // The journal is French whatever the window's language.
            EXPECT_EQ(journal(), refusal.journal ? std::vector<std::string>{*refusal.journal} : std::vector<std::string>{});
        }
    }

    // Start with Windows shows its refusal by putting the box back to the Run value.
    window->user_sets("start_with_windows_checked", true);
    UiController::on_start_with_windows_toggled(*context, true);
    EXPECT_FALSE(window->value<bool>("start_with_windows_checked"));

    // Nothing reached the machine, the Run value or the settings.
    EXPECT_TRUE(provider->calls().empty());
    EXPECT_TRUE(plan_switches.empty());
    EXPECT_TRUE(scheduler.pending().empty());
    for (const std::string& call : session->calls) EXPECT_EQ(call, "run_key_present");
    EXPECT_EQ(*context->preferences, Preferences{});
    EXPECT_EQ(*context->remembered_plan, hal::PowerPlanGuid(hal::kHighPerformancePlan));
    EXPECT_FALSE(window->value<bool>("undervolt_confirm_visible"));
    EXPECT_FALSE(std::filesystem::exists(folder.fs_path() / "Mirabex" / "preferences"));
    EXPECT_TRUE(error_lines.empty());
}

}  // namespace
}  // namespace mirabex::ui
