// Ends the event loop normally when the system asks the program to stop, so that the teardown
// runs as after the tray's Quit: the timers, the window, the icon, the instance lock last.
#pragma once

#include <functional>

namespace mirabex::ui::qt {

// Linux: SIGTERM, SIGINT and SIGHUP call `quit` on the interface thread (from the event loop,
// never inside the signal handler). Windows: the session's end reaches a windowed program as
// window messages, which Qt handles; nothing to install. Call once, on the interface thread.
void quit_on_termination_requests(std::function<void()> quit);

}  // namespace mirabex::ui::qt
