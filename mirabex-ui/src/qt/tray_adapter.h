// The core's notification-area port over the tray icon.
#pragma once

#include "core/ports/tray_port.h"
#include "qt/tray_icon.h"

namespace mirabex::ui::qt {

// Owns the icon and forwards each port call to it, keeping no state of its own beside it.
class TrayAdapter final : public TrayPort {
public:
    // Builds the icon and its menu at once, so the QApplication must exist before the adapter
    // does.
    TrayAdapter() = default;

    TrayIcon& icon() { return icon_; }

    void set_plan_label(int plan, std::string_view label) override;
    void set_tooltip(std::string_view tooltip) override;
    void set_visible(bool visible) override { icon_.set_visible(visible); }
    // Looked up at each call: it can be false while set_visible(true) is in force.
    bool shown_in_notification_area() const override { return icon_.shown_in_notification_area(); }

    void on_power_plan_selected(std::function<void(int plan)> handler) override {
        icon_.on_power_plan_selected(std::move(handler));
    }
    void on_open(std::function<void()> handler) override { icon_.on_open(std::move(handler)); }
    void on_quit(std::function<void()> handler) override { icon_.on_quit(std::move(handler)); }
    void on_notification_area_lost(std::function<void()> handler) override {
        icon_.on_notification_area_lost(std::move(handler));
    }

private:
    TrayIcon icon_;
};

}  // namespace mirabex::ui::qt
