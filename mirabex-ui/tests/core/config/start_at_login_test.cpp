// What start at login writes: the Run value's data and the autostart entry's Exec quoting.
#include <gtest/gtest.h>

#include "core/config/start_at_login.h"

namespace mirabex::ui {
namespace {

TEST(StartAtLogin, RunValueData) {
    EXPECT_EQ(run_value_data("C:\\Program Files\\Mirabex\\mirabex-ui.exe"),
              "\"C:\\Program Files\\Mirabex\\mirabex-ui.exe\" --background");
}

TEST(StartAtLogin, ExecArgumentsByTheDesktopEntryRules) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"/usr/bin/mirabex-ui", R"("/usr/bin/mirabex-ui")"},
        {"/opt/Mirabex Test/mirabex-ui", R"("/opt/Mirabex Test/mirabex-ui")"},
        // Quoting escapes ", `, $ and \ with a backslash; the string escapes then double every
        // backslash, so a literal backslash takes four.
        {R"(/opt/a"b)", R"("/opt/a\\"b")"},
        {"/opt/a`b$HOME", R"("/opt/a\\`b\\$HOME")"},
        {R"(/opt/a\b)", R"("/opt/a\\\\b")"},
        {"/opt/100%/x", R"("/opt/100%%/x")"},  // not a field code
        {"/opt/a\nb\tc", R"("/opt/a\nb\tc")"},
        {"/opt/étoile", R"("/opt/étoile")"},
    };
    for (const auto& [argument, written] : cases) EXPECT_EQ(desktop_exec_argument(argument), written) << argument;
}

TEST(StartAtLogin, AutostartEntry) {
    EXPECT_EQ(autostart_entry_text("/opt/Mirabex Test/mirabex-ui"),
              "[Desktop Entry]\n"
              "Type=Application\n"
              "Name=Mirabex\n"
              "Exec=\"/opt/Mirabex Test/mirabex-ui\" --background\n"
              "Terminal=false\n");
}

}  // namespace
}  // namespace mirabex::ui
