// What the application core needs of the notification-area icon: its three plan titles, its
// tooltip, whether it is to be shown and whether a notification area in fact shows it, one
// handler for each of its menu actions and one for the notification area going away. The Qt
// adapter implements it; tests use a recording fake. The core holds the icon weakly.
#pragma once

#include <functional>
#include <string_view>

namespace mirabex::ui {

class TrayPort {
public:
    virtual ~TrayPort() = default;

    // The title of power plan entry `plan` (0 Balanced, 1 High performance, 2 Power saver).
    virtual void set_plan_label(int plan, std::string_view label) = 0;
    // Longer texts are cut to what the notification area shows.
    virtual void set_tooltip(std::string_view tooltip) = 0;
    virtual void set_visible(bool visible) = 0;
    // Whether the icon is on screen in a notification area now, asked anew at each call: a
    // notification area may come or go while the program runs. False where there is none, where
    // the one there holds no icon of this program's, or while the icon is set invisible; then
    // nothing on screen could bring a hidden window back.
    virtual bool shown_in_notification_area() const = 0;

    // One handler per action, a later registration replaces the earlier one; they run on the
    // interface thread. The plan entry carries its menu index.
    virtual void on_power_plan_selected(std::function<void(int plan)> handler) = 0;
    virtual void on_open(std::function<void()> handler) = 0;
    virtual void on_quit(std::function<void()> handler) = 0;
    // The notification area that showed the icon went away (its panel ended): from then on the
    // icon is on screen nowhere. Raised where the platform tells of it, once each time.
    virtual void on_notification_area_lost(std::function<void()> handler) = 0;
};

}  // namespace mirabex::ui
