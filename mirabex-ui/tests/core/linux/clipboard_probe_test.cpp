#include "linux/clipboard_probe_linux.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "health/compatibility_probes.h"

using namespace mirabex::ui;
using linux_port::DisplaySession;

namespace {

TEST(LinuxClipboardProbe, ADisplaySessionCarriesTheCopy) {
    using O = std::optional<std::string>;
    struct Case {
        DisplaySession session;
        bool available;
    };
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

// The probe the matrix runs reads this process's own environment.
TEST(LinuxClipboardProbe, ReadsTheEnvironment) {
    const auto keep = [](const char* name) -> std::optional<std::string> {
        const char* v = std::getenv(name);
        return v ? std::optional<std::string>(v) : std::nullopt;
    };
    const auto wayland = keep("WAYLAND_DISPLAY"), display = keep("DISPLAY"), platform = keep("QT_QPA_PLATFORM");
    const auto restore = [](const char* name, const std::optional<std::string>& v) {
        if (v) setenv(name, v->c_str(), 1); else unsetenv(name);
    };

    unsetenv("WAYLAND_DISPLAY");
    unsetenv("QT_QPA_PLATFORM");
    setenv("DISPLAY", ":7", 1);
    EXPECT_TRUE(clipboard_copy_available());
    unsetenv("DISPLAY");
    EXPECT_FALSE(clipboard_copy_available());

    restore("WAYLAND_DISPLAY", wayland);
    restore("DISPLAY", display);
    restore("QT_QPA_PLATFORM", platform);
}

}  // namespace
