// A notification-area icon for core tests: keeps its labels, tooltip and visibility, logs
// each write in order, and raises its menu handlers and the notification area's loss on request.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/ports/tray_port.h"
#include "window/handler_slot.h"

namespace mirabex::ui::fakes {

class RecordingTray final : public TrayPort {
public:
    // "label N", "tooltip", "visible true|false", "handler NAME", in order.
    const std::vector<std::string>& log() const { return log_; }
    void clear_log() { log_.clear(); }

    std::array<std::string, 3> plan_labels;
    std::string tooltip;
    bool visible = false;
    // False: no notification area shows the icon (none in the session, or one that holds no
    // icon of the program's). Tests may change it while the program runs, as a notification
    // area that comes or goes does.
    bool notification_area = true;

    void select_plan(int plan) { power_plan_selected_.raise(plan); }
    void open() { open_.raise(); }
    void quit() { quit_.raise(); }
    // The panel that showed the icon ends, as the platform then tells.
    void lose_notification_area() {
        notification_area = false;
        notification_area_lost_.raise();
    }
    bool has_handlers() const {
        return power_plan_selected_.has_handler() && open_.has_handler() && quit_.has_handler() &&
               notification_area_lost_.has_handler();
    }

    void set_plan_label(int plan, std::string_view label) override {
        log_.push_back("label " + std::to_string(plan));
        if (plan >= 0 && plan < 3) plan_labels[static_cast<std::size_t>(plan)] = std::string(label);
    }
    void set_tooltip(std::string_view text) override {
        log_.push_back("tooltip");
        tooltip = std::string(text);
    }
    void set_visible(bool on) override {
        log_.push_back(on ? "visible true" : "visible false");
        visible = on;
    }
    // As the toolkit answers: an icon set invisible is shown nowhere either.
    bool shown_in_notification_area() const override { return notification_area && visible; }
    void on_power_plan_selected(std::function<void(int)> h) override {
        log_.push_back("handler power_plan_selected");
        power_plan_selected_.set(std::move(h));
    }
    void on_open(std::function<void()> h) override {
        log_.push_back("handler open");
        open_.set(std::move(h));
    }
    void on_quit(std::function<void()> h) override {
        log_.push_back("handler quit");
        quit_.set(std::move(h));
    }
    void on_notification_area_lost(std::function<void()> h) override {
        log_.push_back("handler notification_area_lost");
        notification_area_lost_.set(std::move(h));
    }

private:
    std::vector<std::string> log_;
    HandlerSlot<int> power_plan_selected_;
    HandlerSlot<> open_;
    HandlerSlot<> quit_;
    HandlerSlot<> notification_area_lost_;
};

}  // namespace mirabex::ui::fakes
