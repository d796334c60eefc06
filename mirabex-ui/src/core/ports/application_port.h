// What start-up needs of the interface toolkit itself: creating the main window and the
// notification-area icon, running the event loop and ending it, and reaching the interface
// thread from another one. The Qt adapter implements it; tests use a fake.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "core/ports/tray_port.h"
#include "core/ports/window_port.h"
#include "mirabex/hal/result.h"

namespace mirabex::ui {

class ApplicationPort {
public:
    virtual ~ApplicationPort() = default;

    // The main window, hidden, every property at its start value; or the toolkit's error.
    // Releasing the last reference destroys the window with every handler it holds.
    virtual Result<std::shared_ptr<MainWindowPort>, std::string> create_main_window() = 0;
    // The notification-area icon, not yet visible; or the toolkit's error. A session without a
    // notification area is not an error: the icon then simply shows nowhere.
    virtual Result<std::shared_ptr<TrayPort>, std::string> create_tray_icon() = 0;

    // Runs the event loop until quit() is asked; an error of the loop as its text.
    virtual Status<std::string> run_event_loop() = 0;
    // Asks the running event loop to end normally (interface thread).
    virtual void quit() = 0;

    // Runs `task` on the interface thread as soon as the event loop gets to it; safe to call
    // from any thread. A task still queued when the application goes is dropped.
    virtual void post(std::function<void()> task) = 0;
};

}  // namespace mirabex::ui
