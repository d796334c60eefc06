// The Settings page's toggles, the notice, the icon's power plans, Open, Hide, Quit, the close
// request and reset everything, against recording fakes and a configuration folder of the
// test's own.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/controller_fixture.h"
#include "support/file_text.h"

namespace mirabex::ui {
namespace {

using fakes::ControllerFixture;

// The base fixture supplies the context and the fakes behind it. The helpers look either at the
// folder where the controller keeps its preferences, journal and notice marker, or at the window's
// log of property writes.
class SettingsActions : public ControllerFixture {
protected:
    // Only names the path and does not create it, so a test may take its absence as proof that
    // neither a setting nor a journal line was written.
    std::filesystem::path config() const { return folder.fs_path() / "Mirabex"; }
    // A `preferences` that cannot be replaced, in a folder where the journal still writes.
    void block_preferences_file() { std::filesystem::create_directories(config() / "preferences" / "held"); }
    std::string preferences_file() const { return testing::read_whole_file(config() / "preferences"); }
    // Compares whole log lines, so a longer property name that merely begins the same way does not
    // count. It sees only what was logged since the last clear_log().
    bool wrote_property(std::string_view name) const {
        const std::string wanted = "set " + std::string(name);
        for (const auto& line : window->log()) {
            if (line == wanted) return true;
        }
        return false;
    }
};

// ---- the two toggles that only change a setting --------------------------------------------

struct ToggleCase {
    const char* name;
    void (*handler)(const UiContext&, bool);
    // A pointer to member lets one loop body read and write whichever setting the row is about.
    bool Preferences::*setting;
    const char* property;
    // Only the start of the error line is fixed; what follows is the reason for the failed save,
    // which the test leaves open.
    const char* error_prefix;
    // Third tab-separated field of the journal line. It is needed for a failed save only, since a
    // successful toggle writes no journal line.
    const char* journal_detail;
    const char* file_after;  // from all three off, the box switched on
};

// The order of the rows matters: the failed-save test matches journal line i with row i. In
// file_after the three settings keep one fixed order and a single one of them is true.
const ToggleCase kToggles[] = {
    {"auto_quiet", UiController::on_auto_quiet_toggled, &Preferences::auto_quiet, "auto_quiet_checked",
     "préférence mode silencieux non enregistrée : ", "mode silencieux : true",
     "run_in_background=false\nstart_with_windows=false\nauto_quiet=true\n"},
    {"run_in_background", UiController::on_run_in_background_toggled, &Preferences::run_in_background,
     "run_in_background_checked", "préférence arrière-plan non enregistrée : ", "arrière-plan : true",
     "run_in_background=true\nstart_with_windows=false\nauto_quiet=false\n"},
};

TEST_F(SettingsActions, TogglesSaveTheSettingAndFollowTheBoxWithoutJournal) {
    for (const ToggleCase& toggle : kToggles) {
        SCOPED_TRACE(toggle.name);
        // All three are set by hand because run_in_background is on by default. Starting from the
        // defaults, switching it on would change nothing and the row would prove nothing.
        const Preferences all_off{.run_in_background = false, .start_with_windows = false, .auto_quiet = false};
        *context->preferences = all_off;
        // Cleared for each row, so the comparison below covers one handler call: exactly one
        // property write, with no other box touched and no repeat.
        window->clear_log();
        toggle.handler(*context, true);
        Preferences expected = all_off;
        // Member access binds tighter than the pointer-to-member operator, so this reads as
        // expected.*(toggle.setting). For the first row it sets expected.auto_quiet.
        expected.*toggle.setting = true;
        EXPECT_EQ(*context->preferences, expected) << "only the toggled setting changes";
        EXPECT_EQ(preferences_file(), toggle.file_after);
        EXPECT_EQ(window->log(), (std::vector<std::string>{"set " + std::string(toggle.property)}));
        EXPECT_TRUE(window->value<bool>(toggle.property));
        EXPECT_TRUE(error_lines.empty());
    }
    // Asked once after the loop, which covers both rows because nothing removes the folder in
    // between.
    EXPECT_TRUE(journal().empty());
}

TEST_F(SettingsActions, TogglesInReadOnlyModeChangeNothingAtAll) {
    read_only();
    for (const ToggleCase& toggle : kToggles) {
        SCOPED_TRACE(toggle.name);
        const Preferences before = *context->preferences;
        // Asks for the opposite of the current value, so a handler that ignored read-only mode
        // would be caught. From the defaults that is true for auto_quiet and false for
        // run_in_background.
        toggle.handler(*context, !((*context->preferences).*toggle.setting));
        EXPECT_EQ(*context->preferences, before);
    }
    // These two toggles do not even put their box back, unlike start with Windows, which rewrites
    // its own when refused.
    EXPECT_TRUE(window->log().empty());
    // The journal lives in this folder too, so its absence rules out both a saved setting and a
    // refusal line.
    EXPECT_FALSE(std::filesystem::exists(config()));
    EXPECT_TRUE(error_lines.empty());
}

TEST_F(SettingsActions, AFailedSaveIsPrintedAndJournaledAndTheBoxStillFollows) {
    // A non-empty directory now has the name of the preferences file, so the file can be neither
    // opened for writing nor renamed into place. The folder around it stays writable, which the
    // journal lines checked below depend on.
    block_preferences_file();
    for (const ToggleCase& toggle : kToggles) {
        SCOPED_TRACE(toggle.name);
        *context->preferences = Preferences{.run_in_background = false, .start_with_windows = false, .auto_quiet = false};
        // The error lines start afresh for each row, while the journal is left to grow over both
        // rows and is read after the loop.
        error_lines.clear();
        toggle.handler(*context, true);
        EXPECT_TRUE((*context->preferences).*toggle.setting);
        EXPECT_TRUE(window->value<bool>(toggle.property));
        ASSERT_EQ(error_lines.size(), 1U);
        // rfind with position 0 can match only at the very start, so a result of 0 means the line
        // begins with the prefix. The whole line is printed on failure because its end varies.
        EXPECT_EQ(error_lines[0].rfind(toggle.error_prefix, 0), 0U) << error_lines[0];
        EXPECT_EQ(error_lines[0].back(), '\n');
    }
    const auto lines = journal();
    // ASSERT rather than EXPECT: the loop below indexes two lines and would read past the end if
    // one were missing.
    ASSERT_EQ(lines.size(), 2U);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(lines[i].rfind("utilisateur\tpréférences\t" + std::string(kToggles[i].journal_detail) + "\téchec : ", 0), 0U)
            << lines[i];
    }
}

// ---- start with Windows --------------------------------------------------------------------

TEST_F(SettingsActions, StartWithWindowsAddsTheRunValueSavesAndJournals) {
    UiController::on_start_with_windows_toggled(*context, true);
    // The list is exact: after a successful change the Run value is not queried again. The box and
    // the setting simply take the requested state.
    EXPECT_EQ(session->calls, (std::vector<std::string>{"set_run_key /opt/mirabex/mirabex-ui on"}));
    EXPECT_TRUE(context->preferences->start_with_windows);
    EXPECT_TRUE(window->value<bool>("start_with_windows_checked"));
    // The whole file is written, not just the changed setting, so run_in_background appears with
    // its default of true.
    EXPECT_EQ(preferences_file(), "run_in_background=true\nstart_with_windows=true\nauto_quiet=false\n");
    EXPECT_EQ(journal(), (std::vector<std::string>{"utilisateur\tdémarrage Windows\tactivation : true\tok"}));
    EXPECT_TRUE(error_lines.empty());
}

TEST_F(SettingsActions, StartWithWindowsInReadOnlyModePutsTheBoxBackToTheRunValue) {
    read_only();
    for (const bool present : {false, true}) {
        session->run_key = present;
        // The box holds the opposite of the Run value, as after a click. With no Run value the
        // user ticks it, the journal says true and the box must return to false; the second pass
        // is the reverse.
        window->user_sets("start_with_windows_checked", !present);
        UiController::on_start_with_windows_toggled(*context, !present);
        EXPECT_EQ(window->value<bool>("start_with_windows_checked"), present);
    }
    EXPECT_EQ(journal(), (std::vector<std::string>{
                             "utilisateur\tdémarrage Windows\tactivation : true\tnon appliqué : mode lecture seule",
                             "utilisateur\tdémarrage Windows\tactivation : false\tnon appliqué : mode lecture seule",
                         }));
    // One query for each refusal and no set_run_key. The box is put back from the machine's
    // answer, so it stays right even where the saved setting differs from the Run value.
    EXPECT_EQ(session->calls, (std::vector<std::string>{"run_key_present", "run_key_present"}));
    EXPECT_FALSE(std::filesystem::exists(config() / "preferences"));
}

TEST_F(SettingsActions, StartWithWindowsFailuresLeaveTheMachineAndShowItsRealState) {
    struct Case {
        const char* name;
        bool no_executable;
        const char* expected_error;
        const char* expected_reason;
    };
    const Case cases[] = {
        {"no executable path", true,
         "exécutable de démarrage introuvable : le système ne donne pas le chemin du programme\n",
         "échec : le système ne donne pas le chemin du programme"},
        {"Run value refused", false, "préférence démarrage Windows non appliquée : reg.exe a renvoyé exit code: 1\n",
         "échec : reg.exe a renvoyé exit code: 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the journal of the previous case, so that journal() below holds exactly the one
        // line of this case.
        std::filesystem::remove_all(config());
        error_lines.clear();
        if (c.no_executable) {
            environment.executable.reset();
        } else {
            // The environment is shared by the cases. Without the path put back, the second case
            // would stop at the missing executable and never reach the Run value.
            environment.executable = std::filesystem::path("/opt/mirabex/mirabex-ui");
        }
        // Armed in both cases. The first still reports the missing path, which shows that a start
        // without an executable path ends before the Run value is tried.
        session->set_run_key_error = IoError::program("reg.exe a renvoyé exit code: 1");
        // The box shows what the user clicked; the machine has no Run value.
        window->user_sets("start_with_windows_checked", true);
        UiController::on_start_with_windows_toggled(*context, true);

        // After a failure the box, the setting and the machine must agree. The click had left the
        // box at true, so false here proves the handler wrote it back.
        EXPECT_FALSE(window->value<bool>("start_with_windows_checked"));
        EXPECT_FALSE(context->preferences->start_with_windows);
        EXPECT_FALSE(session->run_key);
        EXPECT_EQ(error_lines, (std::vector<std::string>{c.expected_error}));
        EXPECT_EQ(journal(), (std::vector<std::string>{"utilisateur\tdémarrage Windows\tactivation : true\t" +
                                                       std::string(c.expected_reason)}));
        EXPECT_FALSE(std::filesystem::exists(config() / "preferences"));
    }
}

TEST_F(SettingsActions, StartWithWindowsWithAFailedSaveStillJournalsTheChangeAsDone) {
    block_preferences_file();
    UiController::on_start_with_windows_toggled(*context, true);
    // The Run value is kept although the setting could not be saved: a failed save does not roll
    // the machine back.
    EXPECT_TRUE(session->run_key);
    EXPECT_TRUE(window->value<bool>("start_with_windows_checked"));
    ASSERT_EQ(error_lines.size(), 1U);
    EXPECT_EQ(error_lines[0].rfind("préférence démarrage non enregistrée : ", 0), 0U);
    const auto lines = journal();
    ASSERT_EQ(lines.size(), 2U);
    // The failed save comes first and the result of the action second, so the save is attempted
    // before the action's own line is written. The second line says ok because it speaks of the
    // Run value alone.
    EXPECT_EQ(lines[0].rfind("utilisateur\tpréférences\tdémarrage Windows : true\téchec : ", 0), 0U) << lines[0];
    EXPECT_EQ(lines[1], "utilisateur\tdémarrage Windows\tactivation : true\tok");
}

// ---- the icon's power plans ----------------------------------------------------------------

TEST_F(SettingsActions, TrayPowerPlanSwitchesAndJournalsByItsFrenchName) {
    // The index is the entry's place in the icon's menu. The journal names an applied plan in
    // words, while a read-only refusal gives the bare index.
    const struct {
        int index;
        std::string_view guid;
        const char* detail;
    } plans[] = {
        {0, hal::kBalancedPlan, "profil équilibré"},
        {1, hal::kHighPerformancePlan, "profil haute performance"},
        {2, hal::kPowerSaverPlan, "profil économie d'énergie"},
    };
    std::vector<std::string> expected_journal;
    for (const auto& plan : plans) {
        // A different text beforehand makes the check below meaningful: a successful switch must
        // write the plain tooltip again, which also clears the message of an earlier failure.
        tray->tooltip = "autre";
        UiController::on_tray_power_plan(*context, plan.index);
        EXPECT_EQ(plan_switches.back(), plan.guid);
        EXPECT_EQ(tray->tooltip, "Mirabex");
        expected_journal.push_back("utilisateur\tplan d'alimentation\t" + std::string(plan.detail) + "\tok");
    }
    EXPECT_EQ(journal(), expected_journal);
    // A plan picked by hand is not remembered. The remembered plan is the one reset everything
    // goes back to, so filling it here would change what a later reset restores.
    EXPECT_FALSE(context->remembered_plan->has_value());
}

TEST_F(SettingsActions, TrayPowerPlanOutsideTheMenuOrWithoutIconDoesNothing) {
    // The menu has entries 0 to 2, so -1 and 3 are the nearest values outside it. They are ignored
    // without a journal line, unlike a read-only refusal.
    for (const int index : {-1, 3, 1000}) UiController::on_tray_power_plan(*context, index);
    tray.reset();
    // Index 0 is a valid entry, so only the missing icon can explain why nothing happens.
    UiController::on_tray_power_plan(*context, 0);
    EXPECT_TRUE(plan_switches.empty());
    EXPECT_TRUE(journal().empty());
}

TEST_F(SettingsActions, TrayPowerPlanRefusedInReadOnlyModeWithTheIndex) {
    read_only();
    UiController::on_tray_power_plan(*context, 2);
    EXPECT_TRUE(plan_switches.empty());
    EXPECT_EQ(tray->tooltip, "Mirabex : lecture seule");
    EXPECT_EQ(journal(),
              (std::vector<std::string>{"utilisateur\tplan d'alimentation\tprofil 2\tnon appliqué : mode lecture seule"}));
}

TEST_F(SettingsActions, TrayPowerPlanFailureShowsInTheTooltip) {
    // The denied kind adds "accès refusé : " before this text. The error line and the journal both
    // carry the full reason, while the tooltip says only that the plan was not applied.
    plan_error = hal::HalError::denied("powercfg a refusé le plan (exit code: 1)");
    UiController::on_tray_power_plan(*context, 1);
    EXPECT_EQ(tray->tooltip, "Mirabex : profil non appliqué");
    EXPECT_EQ(error_lines, (std::vector<std::string>{
                               "profil de performance non appliqué : accès refusé : powercfg a refusé le plan (exit code: 1)\n"}));
    EXPECT_EQ(journal(), (std::vector<std::string>{"utilisateur\tplan d'alimentation\tprofil haute performance\t"
                                                   "échec : accès refusé : powercfg a refusé le plan (exit code: 1)"}));
}

// ---- open, hide, quit, close ---------------------------------------------------------------

TEST_F(SettingsActions, OpenAndQuit) {
    UiController::on_tray_open(*context);
    EXPECT_TRUE(window->shown);
    UiController::on_tray_quit(*context);
    EXPECT_FALSE(tray->visible);
    EXPECT_TRUE(application.quit_asked());
}

// What the close request and the hide-now button do depends on whether the icon is on screen
// at that moment: a window hidden without it could only come back through a second start.
TEST_F(SettingsActions, CloseAndHideNowLeaveTheWindowWithinReach) {
    enum class Act { close, hide_now };
    // icon_shown feeds the notification area, not tray->visible, which starts true in every row.
    // The handlers must therefore ask whether the icon can really be seen, not whether it was
    // switched on.
    struct Case {
        const char* name;
        Act act;
        bool run_in_background;
        bool icon_shown;
        bool shown_after;
        bool minimized_after;
        bool quits;
        std::vector<std::string> errors;
    };
    // Expected only when the background box is ticked and the icon is missing, because quitting is
    // then not what the user chose. With the box off, quitting needs no explanation.
    const std::string close_quits = "zone de notification indisponible : fermer la fenêtre quitte Mirabex\n";
    const std::string minimizes = "zone de notification indisponible : la fenêtre est réduite au lieu d'être masquée\n";
    const Case cases[] = {
        {"close in the background with the icon hides", Act::close, true, true, false, false, false, {}},
        {"close in the background without the icon ends the program", Act::close, true, false, true, false, true,
         {close_quits}},
        {"close with the background off ends the program", Act::close, false, true, true, false, true, {}},
        {"close with neither ends the program and has nothing to explain", Act::close, false, false, true, false, true, {}},
        {"hide now with the icon hides", Act::hide_now, true, true, false, false, false, {}},
        {"hide now without the icon minimises", Act::hide_now, true, false, true, true, false, {minimizes}},
        {"hide now with the background off follows the icon alone", Act::hide_now, false, true, false, false, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fakes::EventLog events;
        // Each case gets its own application, so a quit asked in one does not show in the next.
        // The context only borrows the pointer, so it must be replaced before any handler runs in
        // the new pass.
        fakes::FakeApplication app(events);
        context->application = &app;
        error_lines.clear();
        window->show_and_raise();
        window->clear_log();
        tray->visible = true;
        tray->notification_area = c.icon_shown;
        // Only the box in the window is set. The saved setting keeps its default of true, yet the
        // rows with the box off still quit, so the box is what decides.
        window->user_sets("run_in_background_checked", c.run_in_background);

        if (c.act == Act::close) {
            // The answer is what the window's own close does next: hide it once the loop is told
            // to end, or leave it as it is.
            const CloseAnswer answer = UiController::on_close_requested(*context);
            EXPECT_EQ(answer, c.quits ? CloseAnswer::hide : CloseAnswer::keep_as_is);
        } else {
            UiController::on_hide_now(*context);
        }
        // In the rows that quit, the window is still shown here: the handler only answers hide,
        // and acting on that answer is left to the window.
        EXPECT_EQ(window->shown, c.shown_after);
        EXPECT_EQ(window->minimized, c.minimized_after);
        EXPECT_EQ(app.quit_asked(), c.quits);
        // Ending takes the icon away at once; otherwise it stays for the window to come back.
        EXPECT_EQ(tray->visible, !c.quits);
        EXPECT_EQ(error_lines, c.errors);
        EXPECT_TRUE(journal().empty());
    }
}

TEST_F(SettingsActions, ANotificationAreaThatGoesBringsBackOnlyAHiddenWindow) {
    // The row for gone has to stay last, because a further pass would begin by using the window
    // that drop_window() took away.
    enum class Window { hidden, shown, minimized, gone };
    struct Case {
        const char* name;
        Window window;
        bool shown_after;
        std::vector<std::string> errors;
    };
    const std::string shows = "zone de notification disparue : la fenêtre masquée est affichée de nouveau\n";
    const Case cases[] = {
        {"a hidden window is shown again, saying why", Window::hidden, true, {shows}},
        {"a window on screen stays as it is", Window::shown, true, {}},
        {"a minimised window is still in the window list", Window::minimized, true, {}},
        {"a window that is gone has nothing to show", Window::gone, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        error_lines.clear();
        window->show_and_raise();
        if (c.window == Window::hidden) window->hide();
        if (c.window == Window::minimized) window->minimize();
        // Taken before the handler runs, to tell a window that was left minimised from one that
        // the handler changed.
        const bool minimized = window->minimized;
        window->clear_log();
        if (c.window == Window::gone) drop_window();

        // The area is marked as missing before the handler is called, so the handler sees the
        // state it is being told about.
        tray->notification_area = false;
        UiController::on_notification_area_lost(*context);
        if (c.window != Window::gone) {
            EXPECT_EQ(window->shown, c.shown_after);
            // Shown again as the icon's Open shows it, and left alone otherwise.
            EXPECT_EQ(window->log(), c.errors.empty() ? std::vector<std::string>{} : std::vector<std::string>{"show"});
            // Traced: the minimised row has no errors, so true && true expects it still minimised.
            // The hidden row expects false, since showing the window again must not leave it
            // minimised.
            EXPECT_EQ(window->minimized, minimized && c.errors.empty());
        }
        EXPECT_FALSE(application.quit_asked());
        EXPECT_EQ(error_lines, c.errors);
        EXPECT_TRUE(journal().empty());
    }
}

TEST_F(SettingsActions, WindowAndIconActionsAfterTheComponentsAreGone) {
    drop_window();
    tray.reset();
    UiController::on_tray_open(*context);
    UiController::on_hide_now(*context);
    UiController::on_tray_quit(*context);
    EXPECT_TRUE(application.quit_asked());
    // With no window left to keep, the answer is the same as when the program ends.
    EXPECT_EQ(UiController::on_close_requested(*context), CloseAnswer::hide);
    UiController::on_reset_all(*context);
    UiController::on_auto_quiet_toggled(*context, true);
    UiController::on_run_in_background_toggled(*context, false);
    UiController::on_start_with_windows_toggled(*context, true);
    UiController::on_notice_continue(*context);
    UiController::on_tray_power_plan(*context, 1);
    // The settings themselves still change; only the window's part is skipped. Reset everything
    // needs the window and did nothing.
    EXPECT_TRUE(context->preferences->auto_quiet);
    // The handler was given false because the default is true; passing true would have left
    // nothing to observe.
    EXPECT_FALSE(context->preferences->run_in_background);
    // Without its icon the power plan entry does nothing either.
    EXPECT_TRUE(plan_switches.empty());
    // One line only: the toggles save silently, while reset and the power plan returned before
    // reaching the journal.
    EXPECT_EQ(journal(), (std::vector<std::string>{"utilisateur\tdémarrage Windows\tactivation : true\tok"}));
    EXPECT_TRUE(notice_accepted(environment));
}

// ---- the notice ----------------------------------------------------------------------------

TEST_F(SettingsActions, NoticeContinueWritesTheMarkerAndHidesTheNotice) {
    UiController::on_notice_continue(*context);
    EXPECT_EQ(testing::read_whole_file(config() / "notice-accepted"), "1");
    EXPECT_TRUE(window->value<bool>("notice_acknowledged"));
    EXPECT_TRUE(journal().empty());
}

TEST_F(SettingsActions, NoticeContinueWithAnUnwritableMarkerStillHidesTheNoticeForThisRun) {
    // A plain file takes the name of the folder, so nothing can be created beneath it. The
    // temporary stream closes at the end of this statement, so the file is complete before the
    // handler runs.
    std::ofstream(config().string() + "", std::ios::binary) << "a file where the folder should be";
    UiController::on_notice_continue(*context);
    EXPECT_TRUE(window->value<bool>("notice_acknowledged"));
    ASSERT_EQ(error_lines.size(), 1U);
    EXPECT_EQ(error_lines[0].rfind("avertissement : acquittement non enregistré : ", 0), 0U) << error_lines[0];
    // Acceptance is read from the disk, not from the window's property, so the two differ here:
    // hidden for this run, but not recorded as accepted.
    EXPECT_FALSE(notice_accepted(environment));
}

// ---- reset everything ----------------------------------------------------------------------

TEST_F(SettingsActions, ResetWithNothingToDoAppliesOnlyThePreferences) {
    *context->preferences = Preferences{.run_in_background = false, .start_with_windows = true, .auto_quiet = true};
    UiController::on_reset_all(*context);

    // The count traced: no backlight, no remembered plan and no Run value make three skipped
    // steps, and restoring the preferences is the one applied. Having nothing to do is no failure,
    // so the summary line below ends in ok.
    EXPECT_EQ(window->text("reset_all_status"), "Réinitialisation terminée : 1 action(s) appliquée(s), 3 ignorée(s).");
    EXPECT_EQ(journal(), (std::vector<std::string>{
                             "utilisateur\trétroéclairage\tniveau 0\tnon appliqué : interface non détectée",
                             "utilisateur\tplan d'alimentation\taucun plan mémorisé\tnon appliqué : rien à restaurer",
                             "utilisateur\tdémarrage Windows\tentrée Run\tnon appliqué : déjà absente",
                             "utilisateur\tpréférences\tvaleurs par défaut\tok",
                             "utilisateur\tréinitialisation\t1 appliquée(s), 3 ignorée(s)\tok",
                         }));
    EXPECT_EQ(*context->preferences, Preferences{});
    EXPECT_EQ(preferences_file(), Preferences{}.file_text());
    EXPECT_TRUE(window->value<bool>("run_in_background_checked"));
    EXPECT_FALSE(window->value<bool>("start_with_windows_checked"));
    EXPECT_FALSE(window->value<bool>("auto_quiet_checked"));
    // The backlight was never marked available in the window, so its step is skipped without
    // calling the provider at all.
    EXPECT_TRUE(provider->calls().empty());
    EXPECT_TRUE(plan_switches.empty());
}

TEST_F(SettingsActions, ResetUndoesTheBacklightThePowerSaverAndTheStartAtLogin) {
    window->user_sets("backlight_available", true);
    // The queued answer to the keyboard write: the level is now 0 out of 2, which the window then
    // shows as "Éteint".
    provider->keyboard.push_back(hal::KeyboardStatus{.known = true, .source = hal::KeyboardSource::ThinkpadPm, .level = 0, .max_level = 2});
    *context->remembered_plan = hal::PowerPlanGuid(hal::kHighPerformancePlan);
    context->preferences->auto_quiet = true;
    session->run_key = true;
    std::string status_at_write;
    // Runs inside the provider call and keeps the status text of that moment. A check after the
    // reset would find only the final text and could not show that the pending one was already up.
    provider->on_call = [&](std::string_view) { status_at_write = window->text("reset_all_status"); };

    UiController::on_reset_all(*context);

    EXPECT_EQ(provider->calls(), (std::vector<std::string>{"keyboard_write"}));
    EXPECT_EQ(status_at_write, "Réinitialisation en cours…");
    EXPECT_EQ(window->text("backlight_level_text"), "Éteint");
    EXPECT_EQ(plan_switches, (std::vector<std::string>{std::string(hal::kHighPerformancePlan)}));
    // The remembered plan is used once and then dropped, so a second reset would find nothing to
    // restore.
    EXPECT_FALSE(context->remembered_plan->has_value());
    EXPECT_FALSE(session->run_key);
    EXPECT_FALSE(context->preferences->auto_quiet);
    EXPECT_EQ(window->text("reset_all_status"), "Réinitialisation terminée : 4 action(s) appliquée(s), 0 ignorée(s).");
    // The order of the lines is the order of the steps: backlight, power plan, Run value,
    // preferences, then the summary with its counts.
    EXPECT_EQ(journal(), (std::vector<std::string>{
                             "utilisateur\trétroéclairage\tniveau 0\tok",
                             "utilisateur\tplan d'alimentation\tretour au plan 8c5e7fda-e8bf-4a96-9a85-a6e23a8c635c\tok",
                             "utilisateur\tdémarrage Windows\tentrée Run retirée\tok",
                             "utilisateur\tpréférences\tvaleurs par défaut\tok",
                             "utilisateur\tréinitialisation\t4 appliquée(s), 0 ignorée(s)\tok",
                         }));
}

TEST_F(SettingsActions, ResetCountsFailedStepsAsSkippedAndJournalsTheSummaryAsFailed) {
    window->user_sets("backlight_available", true);
    window->user_sets("backlight_level_text", std::string("Fort"));
    provider->keyboard.push_back(hal::unavailable("service injoignable"));
    *context->remembered_plan = hal::PowerPlanGuid(hal::kBalancedPlan);
    plan_error = hal::HalError::unavailable("powercfg indisponible : introuvable");
    session->run_key = true;
    session->set_run_key_error = IoError::program("reg.exe a renvoyé exit code: 1");

    UiController::on_reset_all(*context);

    // The same counts as a reset with nothing to do, since a failed step is counted as skipped.
    // Only the journal tells them apart: its summary ends in échec and names the three failed
    // steps.
    EXPECT_EQ(window->text("reset_all_status"), "Réinitialisation terminée : 1 action(s) appliquée(s), 3 ignorée(s).");
    // A backlight that could not be switched off keeps what it showed.
    EXPECT_EQ(window->text("backlight_level_text"), "Fort");
    // Dropped even though the switch back failed, so the next reset will not try this plan again.
    EXPECT_FALSE(context->remembered_plan->has_value());
    // The Run value is still there: the box and the setting say so, asked afresh.
    EXPECT_TRUE(window->value<bool>("start_with_windows_checked"));
    // The preferences go back to their defaults, where this setting is off, but it must then
    // follow the Run value that could not be removed.
    EXPECT_TRUE(context->preferences->start_with_windows);
    EXPECT_EQ(journal(), (std::vector<std::string>{
                             "utilisateur\trétroéclairage\tniveau 0\téchec : ressource non disponible : service injoignable",
                             "utilisateur\tplan d'alimentation\tretour au plan 381b4222-f694-41f0-9685-ff5bb260df2e\t"
                             "échec : ressource non disponible : powercfg indisponible : introuvable",
                             "utilisateur\tdémarrage Windows\tentrée Run retirée\téchec : reg.exe a renvoyé exit code: 1",
                             "utilisateur\tpréférences\tvaleurs par défaut\tok",
                             "utilisateur\tréinitialisation\t1 appliquée(s), 3 ignorée(s)\t"
                             "échec : rétroéclairage, plan d'alimentation, démarrage Windows",
                         }));
    // Failed reset steps are reported in the journal and the status text, not on the error output
    // that the toggles use.
    EXPECT_TRUE(error_lines.empty());
}

TEST_F(SettingsActions, ResetShowsItsPendingTextFirstAndIsRefusedInReadOnlyMode) {
    UiController::on_reset_all(*context);
    // Gives the successive values of one property, whereas the log below gives the order of writes
    // across properties but not their values.
    EXPECT_EQ(window->texts_written("reset_all_status"),
              (std::vector<std::string>{"Réinitialisation en cours…",
                                        "Réinitialisation terminée : 1 action(s) appliquée(s), 3 ignorée(s)."}));
    // The pending text before any step, the three boxes, then the counts.
    EXPECT_EQ(window->log(), (std::vector<std::string>{"set reset_all_status", "set run_in_background_checked",
                                                       "set start_with_windows_checked", "set auto_quiet_checked",
                                                       "set reset_all_status"}));

    // Takes away the journal of the first reset, so the refusal is the only line left to compare.
    std::filesystem::remove_all(config());
    window->clear_log();
    read_only();
    UiController::on_reset_all(*context);
    EXPECT_EQ(window->text("reset_all_status"), "Mode lecture seule : réinitialisation refusée.");
    // A single write: the refusal replaces the pending text instead of following it, and no box is
    // touched.
    EXPECT_EQ(window->log(), (std::vector<std::string>{"set reset_all_status"}));
    EXPECT_EQ(journal(), (std::vector<std::string>{
                             "utilisateur\tréinitialisation\ttout remettre à zéro\tnon appliqué : mode lecture seule"}));
    EXPECT_FALSE(wrote_property("run_in_background_checked"));
}

}  // namespace
}  // namespace mirabex::ui
