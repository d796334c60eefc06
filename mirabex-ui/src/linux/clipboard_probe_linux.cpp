#include "linux/clipboard_probe_linux.h"

#include <cstdlib>

#include "health/compatibility_probes.h"
#include "mirabex/hal/text.h"

namespace mirabex::ui {

namespace linux_port {

namespace {

std::optional<std::string> variable(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

bool named(const std::optional<std::string>& value) { return value && !value->empty(); }

}  // namespace

bool display_session_present(const DisplaySession& session) {
    // These platforms keep the clipboard inside the process: nothing reaches another program.
    if (session.qt_platform) {
        for (std::string_view inner : {"offscreen", "minimal", "vnc"}) {
            if (text::ascii_istarts_with(*session.qt_platform, inner)) return false;
        }
    }
    return named(session.wayland_display) || named(session.display);
}

DisplaySession display_session_from_environment() {
    return {variable("WAYLAND_DISPLAY"), variable("DISPLAY"), variable("QT_QPA_PLATFORM")};
}

}  // namespace linux_port

bool clipboard_copy_available() {
    return linux_port::display_session_present(linux_port::display_session_from_environment());
}

}  // namespace mirabex::ui
