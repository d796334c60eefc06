// What the application core needs of the main window: value properties written and read by
// name, whole row lists replaced, the root's text and backlight globals, one handler per
// callback, and showing or hiding the window. The Qt adapter implements it; tests use a
// recording fake. The core holds the window weakly: a window that is gone is a normal case.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "window/ui_records.h"
#include "window/window_contract.h"

namespace mirabex::ui {

// The backlight state global of the window's root, as the keyboard picture reads it.
struct BacklightGlobal {
    bool available = false;
    bool known = false;
    int level = 0;
    int max_level = 1;
    bool operator==(const BacklightGlobal&) const = default;
};

class MainWindowPort {
public:
    virtual ~MainWindowPort() = default;

    // Writes one value property of the contract (window_contract.h); the value's kind must be
    // the property's. An equal value notifies nobody.
    virtual void set_property(std::string_view name, PropertyValue value) = 0;
    // The current value of a contract property (the pages write some of them too).
    virtual PropertyValue property(std::string_view name) const = 0;

    // One text of the root's texts global (UiTextsGlobal), by its property name.
    virtual void set_text_global(std::string_view name, std::string_view text) = 0;
    virtual void set_backlight_global(const BacklightGlobal& state) = 0;

    // Publications: each replaces the whole list.
    virtual void set_nav_items(std::vector<NavItem> rows) = 0;
    virtual void set_page_sections(std::vector<PageSection> rows) = 0;
    virtual void set_hardware_rows(std::vector<DiagnosticRowItem> rows) = 0;
    virtual void set_metric_curves(std::vector<MetricCardData> rows) = 0;
    virtual void set_health_alerts(std::vector<HealthAlertItem> rows) = 0;
    virtual void set_core_rows(std::vector<CoreLoadRow> rows) = 0;
    virtual void set_thermal_chart(std::vector<MetricCardData> rows) = 0;
    virtual void set_compatibility_rows(std::vector<CompatibilityRowItem> rows) = 0;

    // Handler registration: one handler per callback, a later registration replaces the
    // earlier one. Handlers run on the interface thread.
    virtual void on_page_selected(std::function<void(int)> handler) = 0;
    virtual void on_notice_continue(std::function<void()> handler) = 0;
    virtual void on_health_report(std::function<void()> handler) = 0;
    virtual void on_export_profile(std::function<void()> handler) = 0;
    virtual void on_export_thermal_csv(std::function<void()> handler) = 0;
    virtual void on_reset_thermal_history(std::function<void()> handler) = 0;
    virtual void on_backlight_level_requested(std::function<void()> handler) = 0;
    virtual void on_backlight_refresh(std::function<void()> handler) = 0;
    virtual void on_run_in_background_toggled(std::function<void(bool)> handler) = 0;
    virtual void on_start_with_windows_toggled(std::function<void(bool)> handler) = 0;
    virtual void on_auto_quiet_toggled(std::function<void(bool)> handler) = 0;
    virtual void on_hide_now(std::function<void()> handler) = 0;
    virtual void on_copy_diagnostics(std::function<void()> handler) = 0;
    virtual void on_reset_all(std::function<void()> handler) = 0;
    virtual void on_undervolt_step(std::function<void(int)> handler) = 0;
    virtual void on_undervolt_apply(std::function<void()> handler) = 0;
    virtual void on_undervolt_confirm(std::function<void()> handler) = 0;
    virtual void on_undervolt_cancel(std::function<void()> handler) = 0;
    // The user asked to close the window (the title bar's close button). The window stays as
    // it is: the handler hides it or ends the event loop itself.
    virtual void on_close_requested(std::function<void()> handler) = 0;

    // Shows the window, restores it when minimised, brings it to the front.
    virtual void show_and_raise() = 0;
    virtual void hide() = 0;
    // Minimises the window: the desktop's window list still holds it, and it comes back from
    // there or through show_and_raise.
    virtual void minimize() = 0;
    virtual bool visible() const = 0;
};

}  // namespace mirabex::ui
