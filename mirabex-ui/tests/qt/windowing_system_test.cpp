// When a Linux session has no windowing system the toolkit is never started: what counts as one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../core/support/fake_environment.h"
#include "qt/windowing_system.h"

using mirabex::ui::fakes::FakeEnvironment;
using mirabex::ui::qt::missing_windowing_system;

namespace {

TEST(WindowingSystem, AnXOrWaylandDisplayOrANamedPlatformLetsTheToolkitTry) {
    const struct {
        const char* what;
        std::vector<std::string> arguments;
        std::vector<std::pair<std::string, std::string>> variables;
        bool missing;
    } cases[] = {
        {"nothing at all", {"mirabex-ui"}, {}, true},
        {"an X display", {"mirabex-ui"}, {{"DISPLAY", ":0"}}, false},
        {"a Wayland display", {"mirabex-ui"}, {{"WAYLAND_DISPLAY", "wayland-0"}}, false},
        {"empty display variables", {"mirabex-ui"}, {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}}, true},
        {"a platform in the environment", {"mirabex-ui"}, {{"QT_QPA_PLATFORM", "offscreen"}}, false},
        {"an empty platform variable", {"mirabex-ui"}, {{"QT_QPA_PLATFORM", ""}}, true},
        {"the toolkit's option", {"mirabex-ui", "--background", "-platform", "offscreen"}, {}, false},
        {"the option with two dashes", {"mirabex-ui", "--platform", "vnc"}, {}, false},
        {"the option without its value", {"mirabex-ui", "-platform"}, {}, true},
        {"the program's own options only", {"mirabex-ui", "--lang", "en", "--read-only"}, {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeEnvironment environment;
        for (const auto& [name, value] : c.variables) environment.variables[name] = value;
        const auto missing = missing_windowing_system(c.arguments, environment);
        EXPECT_EQ(missing.has_value(), c.missing);
        if (missing) {
            EXPECT_NE(missing->find("DISPLAY"), std::string::npos) << *missing;
        }
    }
}

}  // namespace
