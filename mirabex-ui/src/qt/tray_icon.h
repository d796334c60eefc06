// The notification-area icon: the program's picture, a tooltip, and a five-entry menu that
// opens the window, switches the power plan or quits.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>

#include "window/handler_slot.h"

class QMenu;
class QAction;
class QSystemTrayIcon;

namespace mirabex::ui::qt {

class TrayIcon final : public QObject {
    Q_OBJECT
public:
    // Needs a QApplication. Without a notification area the icon is not shown: one line on
    // the standard error stream says so, and everything else works as usual. Where the
    // platform tells of a notification area that comes later (X11's tray managers announce
    // themselves), the icon is made then, with the texts and visibility it has by that time;
    // where it tells of one that goes away, the notification area's loss is raised.
    explicit TrayIcon(QObject* parent = nullptr);
    ~TrayIcon() override;

    bool visible() const { return visible_; }
    void set_visible(bool visible);

    QString plan_label(int plan) const;
    void set_plan_label(int plan, const QString& label);  // plan 0, 1 or 2

    QString tooltip() const { return tooltip_; }
    // Longer texts are cut to the notification area's 127 UTF-16 units.
    void set_tooltip(const QString& tooltip);

    void on_power_plan_selected(std::function<void(int)> handler) { power_plan_selected_.set(std::move(handler)); }
    void on_open(std::function<void()> handler) { open_.set(std::move(handler)); }
    void on_quit(std::function<void()> handler) { quit_.set(std::move(handler)); }
    void on_notification_area_lost(std::function<void()> handler) { notification_area_lost_.set(std::move(handler)); }

    // The menu as the shell shows it.
    QMenu* menu() const { return menu_.get(); }
    // Whether the icon is on screen now: it exists, is set visible, and a notification area is
    // there at this moment (one that went away since the icon was made shows it no more).
    bool shown_in_notification_area() const;

    // What the entries and a click on the icon raise; public so that tests can drive them.
    void raise_power_plan_selected(int plan) const { power_plan_selected_.raise(plan); }
    void raise_open() const { open_.raise(); }
    void raise_quit() const { quit_.raise(); }
    void raise_notification_area_lost() const { notification_area_lost_.raise(); }

private slots:
    void notification_area_changed();

private:
    void make_platform_icon();
    void watch_for_notification_area();
    void apply_visibility();

    std::unique_ptr<QMenu> menu_;
    std::array<QAction*, 3> plan_actions_{};
    QSystemTrayIcon* tray_ = nullptr;
    bool visible_ = true;
    // Whether a notification area was there at the platform's last word of it.
    bool notification_area_ = false;
    QString tooltip_;
    HandlerSlot<int> power_plan_selected_;
    HandlerSlot<> open_;
    HandlerSlot<> quit_;
    HandlerSlot<> notification_area_lost_;
};

}  // namespace mirabex::ui::qt
