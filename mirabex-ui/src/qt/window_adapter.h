// The core's window port over the window on screen: properties written by name into the
// contract object, rows published into its list models, the root's texts and backlight
// globals, the handlers, and showing, hiding and raising the native window.
#pragma once

#include <memory>

#include "core/ports/window_port.h"
#include "qt/external_show.h"
#include "qt/shell_window.h"

namespace mirabex::ui::qt {

class WindowAdapter final : public MainWindowPort {
public:
    explicit WindowAdapter(std::unique_ptr<ShellWindow> shell);
    ~WindowAdapter() override;

    ShellWindow& shell() const { return *shell_; }

    // A name outside the contract, or a value of another kind, is a fault of the caller: it is
    // reported once per name on the standard error stream and changes nothing.
    void set_property(std::string_view name, PropertyValue value) override;
    PropertyValue property(std::string_view name) const override;

    void set_text_global(std::string_view name, std::string_view text) override;
    void set_backlight_global(const BacklightGlobal& state) override;

    void set_nav_items(std::vector<ui::NavItem> rows) override;
    void set_page_sections(std::vector<ui::PageSection> rows) override;
    void set_hardware_rows(std::vector<ui::DiagnosticRowItem> rows) override;
    void set_metric_curves(std::vector<ui::MetricCardData> rows) override;
    void set_health_alerts(std::vector<ui::HealthAlertItem> rows) override;
    void set_core_rows(std::vector<ui::CoreLoadRow> rows) override;
    void set_thermal_chart(std::vector<ui::MetricCardData> rows) override;
    void set_compatibility_rows(std::vector<ui::CompatibilityRowItem> rows) override;

    void on_page_selected(std::function<void(int)> handler) override;
    void on_notice_continue(std::function<void()> handler) override;
    void on_health_report(std::function<void()> handler) override;
    void on_export_profile(std::function<void()> handler) override;
    void on_export_thermal_csv(std::function<void()> handler) override;
    void on_reset_thermal_history(std::function<void()> handler) override;
    void on_backlight_level_requested(std::function<void()> handler) override;
    void on_backlight_refresh(std::function<void()> handler) override;
    void on_run_in_background_toggled(std::function<void(bool)> handler) override;
    void on_start_with_windows_toggled(std::function<void(bool)> handler) override;
    void on_auto_quiet_toggled(std::function<void(bool)> handler) override;
    void on_hide_now(std::function<void()> handler) override;
    void on_copy_diagnostics(std::function<void()> handler) override;
    void on_reset_all(std::function<void()> handler) override;
    void on_undervolt_step(std::function<void(int)> handler) override;
    void on_undervolt_apply(std::function<void()> handler) override;
    void on_undervolt_confirm(std::function<void()> handler) override;
    void on_undervolt_cancel(std::function<void()> handler) override;
    void on_close_requested(std::function<void()> handler) override;

    void show_and_raise() override;
    void hide() override;
    void minimize() override;
    bool visible() const override;

private:
    MainWindow& contract() const { return shell_->contract(); }
    std::unique_ptr<ShellWindow> shell_;
    // A later start on Windows shows the window itself; Qt is then told through show_and_raise.
    std::unique_ptr<ExternalShowWatch> external_show_;
};

}  // namespace mirabex::ui::qt
