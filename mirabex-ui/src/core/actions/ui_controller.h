// Every handler of the program, in one place: the window's callbacks, the icon's menu and the
// ticks of the three timers. Each reads the state it is given: the handlers of the window and
// the icon their shared UiContext (core/actions/ui_context.h), each tick its timer's own state
// (core/actions/auto_quiet_timer.h, core/actions/metrics_timer.h, core/actions/thermal_timer.h).
#pragma once

#include <cstdint>

namespace mirabex::ui {

struct UiContext;
struct AutoQuietTimerState;
struct MetricsTimerState;
struct ThermalTimerState;

// What the toolkit does with the window after a close request.
enum class CloseAnswer : std::uint8_t { keep_as_is, hide };

namespace UiController {

// Settings, power plan and window actions.
void on_auto_quiet_toggled(const UiContext& context, bool on);
void on_run_in_background_toggled(const UiContext& context, bool on);
void on_start_with_windows_toggled(const UiContext& context, bool on);
void on_hide_now(const UiContext& context);
void on_notice_continue(const UiContext& context);
void on_reset_all(const UiContext& context);
void on_tray_power_plan(const UiContext& context, int plan);
void on_tray_open(const UiContext& context);
void on_tray_quit(const UiContext& context);
void on_notification_area_lost(const UiContext& context);
CloseAnswer on_close_requested(const UiContext& context);

// Page, diagnostics, export and undervolt actions.
void on_page_selected(const UiContext& context, int page);
void run_compatibility_detection(const UiContext& context);
void on_copy_diagnostics(const UiContext& context);
void on_health_report(const UiContext& context);
void on_export_profile(const UiContext& context);
void on_export_thermal_csv(const UiContext& context);
void on_reset_thermal_history(const UiContext& context);
void on_undervolt_step(const UiContext& context, int delta_mv);
void on_undervolt_apply(const UiContext& context);
void on_undervolt_cancel(const UiContext& context);
void on_undervolt_confirm(const UiContext& context);

// Keyboard backlight actions.
void on_backlight_level(const UiContext& context);
void on_backlight_refresh(const UiContext& context);
void apply_backlight_level(const UiContext& context, std::uint8_t level);
void read_backlight_state(const UiContext& context);
// The pending texts, then the read 30 ms later.
void show_backlight_pending(const UiContext& context);

// The timers' ticks. The automatic power saver's, every 15 seconds: one tick of the rule; it
// changes no window property.
void on_auto_quiet_timer(AutoQuietTimerState& state);
// The live metrics': run once at start-up and then every second. The readings are taken even
// when the window is gone; only the publication stops.
void on_metrics_timer(MetricsTimerState& state);
// The thermal update's, every second.
void on_thermal_timer(ThermalTimerState& state);

}  // namespace UiController

}  // namespace mirabex::ui
