/*
 * Checks when a copy to the clipboard can work on Linux: a Wayland or X11 display must be named
 * and the Qt platform must not be one without a real clipboard. The rule is tested first on plain
 * DisplaySession values, then through clipboard_copy_available, which takes the same three
 * settings from the environment.
 */
#include "linux/clipboard_probe_linux.h"

#include <gtest/gtest.h>

#include "core/system/clipboard_probe.h"
#include "support/fake_environment.h"

using namespace mirabex::ui;
using linux_port::DisplaySession;

namespace {

TEST(LinuxClipboardProbe, ADisplaySessionCarriesTheCopy) {
    using O = std::optional<std::string>;
    struct Case {
        DisplaySession session;
        bool available;
    };
    // Each session gives the Wayland display, the X display and the Qt platform; O{} means unset.
    // An unset platform does not prevent the copy.
    const Case cases[] = {
        {{"wayland-0", O{}, O{}}, true},
        {{O{}, ":0", O{}}, true},
        {{O{}, ":0", "xcb"}, true},
        {{"wayland-1", ":1", "wayland"}, true},
        {{O{}, O{}, O{}}, false},
        {{"", "", O{}}, false},          // set but empty names no display
        {{O{}, ":0", "offscreen"}, false},  // the toolkit keeps the clipboard to itself
        {{"wayland-0", O{}, "minimal"}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(linux_port::display_session_present(c.session), c.available)
            << c.session.wayland_display.value_or("-") << " " << c.session.display.value_or("-") << " "
            << c.session.qt_platform.value_or("-");
    }
}

// The probe the matrix runs reads the variables of the environment it is given.
TEST(LinuxClipboardProbe, ReadsTheEnvironment) {
    fakes::FakeEnvironment environment;
    EXPECT_FALSE(clipboard_copy_available(environment));
    environment.variables["DISPLAY"] = ":7";
    EXPECT_TRUE(clipboard_copy_available(environment));
    environment.variables["QT_QPA_PLATFORM"] = "offscreen";
    EXPECT_FALSE(clipboard_copy_available(environment));
    // Both are removed so that the Wayland display alone decides the last check.
    environment.variables.erase("QT_QPA_PLATFORM");
    environment.variables.erase("DISPLAY");
    environment.variables["WAYLAND_DISPLAY"] = "wayland-0";
    EXPECT_TRUE(clipboard_copy_available(environment));
}

}  // namespace
