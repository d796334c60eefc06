/*
 * Decides from three environment variables whether a copy can reach other programs. The variables
 * are first gathered into a DisplaySession, so the decision itself works on plain values.
 */
#include "linux/clipboard_probe_linux.h"

#include "core/system/clipboard_probe.h"
#include "mirabex/hal/text.h"

namespace mirabex::ui {

namespace linux_port {

namespace {

// A variable set to an empty string counts as unset.
bool named(const std::optional<std::string>& value) { return value && !value->empty(); }

}  // namespace

bool display_session_present(const DisplaySession& session) {
    // These platforms keep the clipboard inside the process: nothing reaches another program.
    if (session.qt_platform) {
        for (std::string_view inner : {"offscreen", "minimal"}) {
            // Matching the start, in any letter case, also catches a name followed by options, as
            // in "offscreen:" and more.
            if (text::ascii_istarts_with(*session.qt_platform, inner)) return false;
        }
    }
    return named(session.wayland_display) || named(session.display);
}

DisplaySession display_session_of(const Environment& environment) {
    return {environment.variable("WAYLAND_DISPLAY"), environment.variable("DISPLAY"),
            environment.variable("QT_QPA_PLATFORM")};
}

}  // namespace linux_port

bool clipboard_copy_available(const Environment& environment) {
    return linux_port::display_session_present(linux_port::display_session_of(environment));
}

}  // namespace mirabex::ui
