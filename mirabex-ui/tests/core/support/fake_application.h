// The toolkit for core tests: makes recording windows and icons, runs "the event loop" as a
// function the test gives, and logs creations, releases, the loop and quit in one EventLog.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "core/ports/application_port.h"
#include "support/event_log.h"
#include "support/recording_tray.h"
#include "support/recording_window.h"

namespace mirabex::ui::fakes {

class FakeApplication final : public ApplicationPort {
public:
    explicit FakeApplication(EventLog& events) : events_(events) {}

    // Failures to script: the toolkit's error text.
    std::optional<std::string> window_error;
    std::optional<std::string> tray_error;
    std::optional<std::string> loop_error;
    // A session without a notification area: the icons made show nowhere.
    bool no_notification_area = false;
    // What happens while the loop runs (posted tasks run first); without it the loop ends at once.
    std::function<void()> while_running;
    // Called when the window, respectively the icon, is asked for, before it is made.
    std::function<void()> before_window;
    std::function<void()> before_tray;

    // The components made, while they live.
    std::shared_ptr<RecordingWindow> window() const { return window_.lock(); }
    std::shared_ptr<RecordingTray> tray() const { return tray_.lock(); }
    bool quit_asked() const { return quit_asked_; }
    // Runs the tasks posted so far; returns how many.
    int run_posted() {
        int ran = 0;
        while (!posted_.empty()) {
            auto task = std::move(posted_.front());
            posted_.pop_front();
            task();
            ++ran;
        }
        return ran;
    }

    Result<std::shared_ptr<MainWindowPort>, std::string> create_main_window() override {
        if (before_window) before_window();
        if (window_error) {
            events_.add("window failed");
            return fail(*window_error);
        }
        events_.add("window created");
        EventLog* events = &events_;
        std::shared_ptr<RecordingWindow> made(new RecordingWindow(), [events](RecordingWindow* w) {
            events->add("window released");
            delete w;
        });
        window_ = made;
        return std::shared_ptr<MainWindowPort>(made);
    }

    Result<std::shared_ptr<TrayPort>, std::string> create_tray_icon() override {
        if (before_tray) before_tray();
        if (tray_error) {
            events_.add("tray failed");
            return fail(*tray_error);
        }
        events_.add("tray created");
        EventLog* events = &events_;
        std::shared_ptr<RecordingTray> made(new RecordingTray(), [events](RecordingTray* t) {
            events->add("tray released");
            delete t;
        });
        made->notification_area = !no_notification_area;
        tray_ = made;
        return std::shared_ptr<TrayPort>(made);
    }

    Status<std::string> run_event_loop() override {
        auto window = window_.lock();
        events_.add(window && window->shown ? "loop run shown" : "loop run hidden");
        window.reset();
        running_ = true;
        run_posted();
        if (while_running) while_running();
        running_ = false;
        events_.add("loop ended");
        if (loop_error) return fail(*loop_error);
        return Unit{};
    }

    void quit() override {
        events_.add("quit");
        quit_asked_ = true;
    }

    void post(std::function<void()> task) override { posted_.push_back(std::move(task)); }

private:
    EventLog& events_;
    std::weak_ptr<RecordingWindow> window_;
    std::weak_ptr<RecordingTray> tray_;
    std::deque<std::function<void()>> posted_;
    bool running_ = false;
    bool quit_asked_ = false;
};

}  // namespace mirabex::ui::fakes
