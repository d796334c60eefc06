// The diagnostics copy on Linux goes through the interface toolkit's clipboard, which only a
// graphical session (Wayland or X11) carries beyond the program itself.
#pragma once

#include <optional>
#include <string>

#include "core/system/environment.h"

namespace mirabex::ui::linux_port {

struct DisplaySession {
    std::optional<std::string> wayland_display;  // WAYLAND_DISPLAY
    std::optional<std::string> display;          // DISPLAY
    std::optional<std::string> qt_platform;      // QT_QPA_PLATFORM
};

// A Wayland or X11 display is named, and the toolkit is not told to draw without one.
bool display_session_present(const DisplaySession& session);
DisplaySession display_session_of(const Environment& environment);

}  // namespace mirabex::ui::linux_port
