// The Settings page's toggles and hide button, the notice, reset everything, the icon's power
// plans and Open and Quit, the notification area going away, and the close request.
#include <string>

#include "core/actions/ui_context.h"
#include "core/actions/ui_controller.h"
#include "core/config/config_files.h"
#include "core/ports/window_values.h"
#include "mirabex/hal/utf8_path.h"
#include "texts/ui_text_entries.h"

namespace mirabex::ui {
namespace {

constexpr std::string_view kNoExecutablePath = "le système ne donne pas le chemin du programme";
constexpr std::string_view kCloseQuits = "zone de notification indisponible : fermer la fenêtre quitte Mirabex\n";
constexpr std::string_view kHideMinimizes =
    "zone de notification indisponible : la fenêtre est réduite au lieu d'être masquée\n";
constexpr std::string_view kAreaLostShows = "zone de notification disparue : la fenêtre masquée est affichée de nouveau\n";

std::string line(std::string_view prefix, std::string_view error) {
    std::string text(prefix);
    text += error;
    text += '\n';
    return text;
}

std::string_view bool_word(bool on) { return on ? "true" : "false"; }

std::string activation_detail(bool on) { return "activation : " + std::string(bool_word(on)); }

// A preference kept in memory but not on disk is journaled too: the journal is what the user
// reads to learn what the program did.
void save_preferences(const UiContext& context, std::string_view error_prefix, std::string_view detail) {
    const IoStatus saved = context.preferences->save(*context.environment);
    if (saved) return;
    context.error_line(line(error_prefix, saved.error().text));
    context.record(journal_action::kPreferences, detail, JournalOutcome::failed(saved.error().text));
}

// The check box back to what the machine really has, after a change that did not happen.
void show_real_start_state(const UiContext& context) {
    if (auto window = context.window.lock()) {
        window->set_property("start_with_windows_checked", context.session->run_key_present());
    }
}

// Whether a hidden window could come back from the icon: asked when the user acts, since a
// notification area may have come or gone since the start.
bool icon_shown(const UiContext& context) {
    const auto tray = context.tray.lock();
    return tray && tray->shown_in_notification_area();
}

IoResult<std::string> executable_path(const UiContext& context) {
    auto path = context.environment->executable_path();
    if (!path) return fail(IoError::not_found(std::string(kNoExecutablePath)));
    return path_to_utf8(*path);
}

}  // namespace

namespace UiController {

void on_auto_quiet_toggled(const UiContext& context, bool on) {
    if (context.read_only) return;
    context.preferences->auto_quiet = on;
    save_preferences(context, "préférence mode silencieux non enregistrée : ",
                     "mode silencieux : " + std::string(bool_word(on)));
    if (auto window = context.window.lock()) window->set_property("auto_quiet_checked", on);
}

void on_run_in_background_toggled(const UiContext& context, bool on) {
    if (context.read_only) return;
    context.preferences->run_in_background = on;
    save_preferences(context, "préférence arrière-plan non enregistrée : ",
                     "arrière-plan : " + std::string(bool_word(on)));
    if (auto window = context.window.lock()) window->set_property("run_in_background_checked", on);
}

void on_start_with_windows_toggled(const UiContext& context, bool on) {
    const std::string detail = activation_detail(on);
    if (context.read_only) {
        show_real_start_state(context);
        context.record(journal_action::kStartWithWindows, detail,
                       JournalOutcome::not_applied(std::string(kReadOnlyReason)));
        return;
    }
    const auto executable = executable_path(context);
    if (!executable) {
        context.error_line(line("exécutable de démarrage introuvable : ", executable.error().text));
        context.record(journal_action::kStartWithWindows, detail, JournalOutcome::failed(executable.error().text));
        show_real_start_state(context);
        return;
    }
    const IoStatus applied = context.session->set_run_key(*executable, on);
    if (!applied) {
        context.error_line(line("préférence démarrage Windows non appliquée : ", applied.error().text));
        context.record(journal_action::kStartWithWindows, detail, JournalOutcome::failed(applied.error().text));
        show_real_start_state(context);
        return;
    }
    context.preferences->start_with_windows = on;
    save_preferences(context, "préférence démarrage non enregistrée : ", "démarrage Windows : " + std::string(bool_word(on)));
    context.record(journal_action::kStartWithWindows, detail, JournalOutcome::ok());
    if (auto window = context.window.lock()) window->set_property("start_with_windows_checked", on);
}

// Without an icon to open it from, a hidden window would be lost to the user (only a second
// start would find it): it is minimised, so the desktop's window list still holds it.
void on_hide_now(const UiContext& context) {
    const auto window = context.window.lock();
    if (!window) return;
    if (icon_shown(context)) {
        window->hide();
        return;
    }
    context.error_line(kHideMinimizes);
    window->minimize();
}

void on_tray_open(const UiContext& context) {
    if (auto window = context.window.lock()) window->show_and_raise();
}

void on_tray_quit(const UiContext& context) {
    if (auto tray = context.tray.lock()) tray->set_visible(false);
    context.application->quit();
}

// A window hidden while the icon showed could now come back only through a second start. One
// on screen, minimised or not, is still within reach, and a later close asks the icon anew.
void on_notification_area_lost(const UiContext& context) {
    const auto window = context.window.lock();
    if (!window || window->visible()) return;
    context.error_line(kAreaLostShows);
    window->show_and_raise();
}

// Without an icon, a window hidden in the background would leave no Quit anywhere on screen,
// and a minimised one would make closing it no way to end the program: the close ends it, as
// it does when running in the background is off.
CloseAnswer on_close_requested(const UiContext& context) {
    if (auto window = context.window.lock(); window && read_bool(*window, "run_in_background_checked")) {
        if (icon_shown(context)) {
            window->hide();
            return CloseAnswer::keep_as_is;
        }
        context.error_line(kCloseQuits);
    }
    if (auto tray = context.tray.lock()) tray->set_visible(false);
    context.application->quit();
    return CloseAnswer::hide;
}

void on_notice_continue(const UiContext& context) {
    if (const IoStatus written = accept_notice(*context.environment); !written) {
        context.error_line(line("avertissement : acquittement non enregistré : ", written.error().text));
    }
    if (auto window = context.window.lock()) window->set_property("notice_acknowledged", true);
}

void on_tray_power_plan(const UiContext& context, int plan) {
    const auto index = static_cast<unsigned>(plan);
    if (index > 2) return;
    const auto tray = context.tray.lock();
    if (!tray) return;
    const UiTexts& texts = *context.texts;
    if (context.read_only) {
        tray->set_tooltip(texts[ui_text::read_only_tooltip]);
        context.record(journal_action::kPowerPlan, "profil " + std::to_string(index),
                       JournalOutcome::not_applied(std::string(kReadOnlyReason)));
        return;
    }
    const TrayPowerPlan& chosen = kTrayPowerPlans[index];
    const std::string detail = "profil " + std::string(chosen.journal_name);
    const auto switched = context.machine.power_plans.set_active(chosen.guid);
    if (switched) {
        tray->set_tooltip(kTrayTooltip);
        context.record(journal_action::kPowerPlan, detail, JournalOutcome::ok());
        return;
    }
    const std::string error = hal::hal_error_display(switched.error());
    context.error_line(line("profil de performance non appliqué : ", error));
    tray->set_tooltip(texts[ui_text::plan_not_applied_tooltip]);
    context.record(journal_action::kPowerPlan, detail, JournalOutcome::failed(error));
}

void on_reset_all(const UiContext& context) {
    const auto window = context.window.lock();
    if (!window) return;
    const UiTexts& texts = *context.texts;
    if (context.read_only) {
        window->set_property("reset_all_status", std::string(texts[ui_text::reset_all_refused]));
        context.record(journal_action::kReset, "tout remettre à zéro",
                       JournalOutcome::not_applied(std::string(kReadOnlyReason)));
        return;
    }
    window->set_property("reset_all_status", std::string(texts[ui_text::reset_all_running]));

    int applied = 0;
    int skipped = 0;
    std::vector<std::string_view> failed_steps;
    const auto step = [&](std::string_view action, std::string_view detail, const JournalOutcome& outcome) {
        if (outcome.kind == JournalOutcome::Kind::Ok) {
            ++applied;
        } else {
            ++skipped;
            if (outcome.kind == JournalOutcome::Kind::Failed) failed_steps.push_back(action);
        }
        context.record(action, detail, outcome);
    };

    // The keyboard backlight off.
    if (read_bool(*window, "backlight_available")) {
        const auto written = context.machine.provider->write_keyboard_backlight(0);
        if (written) {
            publish_backlight_status(*window, texts, written, context.write_error);
            step(journal_action::kBacklight, "niveau 0", JournalOutcome::ok());
        } else {
            step(journal_action::kBacklight, "niveau 0", JournalOutcome::failed(hal::hal_error_display(written.error())));
        }
    } else {
        step(journal_action::kBacklight, "niveau 0", JournalOutcome::not_applied("interface non détectée"));
    }

    // The plan the power saver replaced, back; it is forgotten either way.
    std::optional<hal::PowerPlanGuid> remembered = std::move(*context.remembered_plan);
    context.remembered_plan->reset();
    if (!remembered) {
        step(journal_action::kPowerPlan, "aucun plan mémorisé", JournalOutcome::not_applied("rien à restaurer"));
    } else {
        const std::string detail = "retour au plan " + *remembered;
        const auto restored = context.machine.power_plans.set_active(*remembered);
        step(journal_action::kPowerPlan, detail,
             restored ? JournalOutcome::ok() : JournalOutcome::failed(hal::hal_error_display(restored.error())));
    }

    // No start at login.
    if (context.session->run_key_present()) {
        const auto executable = executable_path(context);
        IoStatus removed = executable ? context.session->set_run_key(*executable, false) : IoStatus(fail(executable.error()));
        step(journal_action::kStartWithWindows, "entrée Run retirée",
             removed ? JournalOutcome::ok() : JournalOutcome::failed(removed.error().text));
    } else {
        step(journal_action::kStartWithWindows, "entrée Run", JournalOutcome::not_applied("déjà absente"));
    }

    // The settings a first start has; the start at login as the machine now really has it.
    const bool starts_at_login = context.session->run_key_present();
    const Preferences defaults{.run_in_background = true, .start_with_windows = starts_at_login, .auto_quiet = false};
    const IoStatus saved = defaults.save(*context.environment);
    step(journal_action::kPreferences, "valeurs par défaut",
         saved ? JournalOutcome::ok() : JournalOutcome::failed(saved.error().text));
    *context.preferences = defaults;
    window->set_property("run_in_background_checked", true);
    window->set_property("start_with_windows_checked", starts_at_login);
    window->set_property("auto_quiet_checked", false);

    const std::string applied_text = std::to_string(applied);
    const std::string skipped_text = std::to_string(skipped);
    window->set_property("reset_all_status", fill_template(texts[ui_text::reset_all_done], applied_text, skipped_text));
    const std::string summary = applied_text + " appliquée(s), " + skipped_text + " ignorée(s)";
    if (failed_steps.empty()) {
        context.record(journal_action::kReset, summary, JournalOutcome::ok());
        return;
    }
    // The failed steps by name: "échec : rétroéclairage, démarrage Windows".
    std::string reason;
    for (std::size_t i = 0; i < failed_steps.size(); ++i) {
        if (i > 0) reason += ", ";
        reason += failed_steps[i];
    }
    context.record(journal_action::kReset, summary, JournalOutcome::failed(std::move(reason)));
}

}  // namespace UiController

}  // namespace mirabex::ui
