// A Linux session has a windowing system when it names an X display or a Wayland one. A
// platform named to Qt (QT_QPA_PLATFORM, or its -platform option: offscreen, vnc, eglfs ...)
// needs neither, and is left to Qt.
#include "qt/windowing_system.h"

namespace mirabex::ui::qt {
namespace {

bool platform_option(std::span<const std::string> arguments) {
    // Qt takes its options with one dash or two, the value as the next argument.
    for (std::size_t i = 1; i + 1 < arguments.size(); ++i) {
        if (arguments[i] == "-platform" || arguments[i] == "--platform") return true;
    }
    return false;
}

}  // namespace

std::optional<std::string> missing_windowing_system(std::span<const std::string> arguments,
                                                    const Environment& environment) {
    if (platform_option(arguments) || non_empty_variable(environment, "QT_QPA_PLATFORM")) return std::nullopt;
    if (non_empty_variable(environment, "DISPLAY") || non_empty_variable(environment, "WAYLAND_DISPLAY")) {
        return std::nullopt;
    }
    return "aucun système de fenêtres : ni DISPLAY ni WAYLAND_DISPLAY n'est défini, et aucune plateforme "
           "n'est nommée (QT_QPA_PLATFORM ou -platform)";
}

}  // namespace mirabex::ui::qt
