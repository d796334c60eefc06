// A Linux session has a windowing system when one of the platforms Qt is going to try can
// start. Qt tries them in order: those named by its -platform option (the last one given), else
// by QT_QPA_PLATFORM, else Wayland then X where the session is a Wayland one (WAYLAND_DISPLAY
// set, or XDG_SESSION_TYPE "wayland"), and X alone otherwise. X starts when its display answers,
// Wayland when its compositor does; any other platform (offscreen, vnc, eglfs ...) is left to Qt.
#include "qt/windowing_system.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <memory>
#include <string_view>
#include <vector>

#include "qt/linux/display_probes_linux.h"

namespace mirabex::ui::qt {
namespace {

// The value of the toolkit's option `-name` (Qt takes one dash or two, the value as the next
// argument); the last one given counts.
std::optional<std::string> option_value(std::span<const std::string> arguments, std::string_view name) {
    std::optional<std::string> value;
    for (std::size_t i = 1; i + 1 < arguments.size(); ++i) {
        std::string_view argument = arguments[i];
        if (argument.starts_with("--")) argument.remove_prefix(1);
        if (argument.starts_with('-') && argument.substr(1) == name) value = arguments[++i];
    }
    return value;
}

bool wayland_session(const Environment& environment) {
    return environment.variable("WAYLAND_DISPLAY").has_value() || environment.variable("XDG_SESSION_TYPE") == "wayland";
}

// The platforms' names in the order Qt tries them, without their ":arguments", in lower case
// (Qt finds its plugins whatever the case).
std::vector<std::string> platforms_tried(std::span<const std::string> arguments, const Environment& environment) {
    std::string list = "xcb";
    if (auto named = option_value(arguments, "platform")) {
        list = std::move(*named);
    } else if (auto variable = non_empty_variable(environment, "QT_QPA_PLATFORM")) {
        list = std::move(*variable);
    } else if (wayland_session(environment)) {
        list = "wayland;xcb";
    }
    std::vector<std::string> names;
    for (std::size_t start = 0; start <= list.size();) {
        const std::size_t end = std::min(list.find(';', start), list.size());
        std::string name = list.substr(start, end - start);
        name = name.substr(0, name.find(':'));
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
        if (!name.empty()) names.push_back(std::move(name));
        start = end + 1;
    }
    return names;
}

struct Verdict {
    bool starts = false;
    std::string reason;  // why not, in French
    std::shared_ptr<void> asked;
};

Verdict x_platform(std::span<const std::string> arguments, const Environment& environment) {
    std::optional<std::string> display = option_value(arguments, "display");
    if (!display) display = non_empty_variable(environment, "DISPLAY");
    if (!display) return {false, "DISPLAY n'est pas défini", nullptr};
    if (std::shared_ptr<void> connection = connect_x_display(*display)) return {true, {}, std::move(connection)};
    return {false, "l'affichage X « " + *display + " » ne répond pas", nullptr};
}

// Where the Wayland client library looks, as it looks: a socket handed over by whoever started
// the program is taken as it is; else WAYLAND_DISPLAY (wayland-0 when unset), a name in the
// runtime folder unless it is a path.
Verdict wayland_platform(const Environment& environment) {
    if (environment.variable("WAYLAND_SOCKET")) return {true, {}, nullptr};
    const std::string name = environment.variable("WAYLAND_DISPLAY").value_or("wayland-0");
    std::filesystem::path socket(name);
    if (!socket.is_absolute()) {
        const std::optional<std::string> runtime = non_empty_variable(environment, "XDG_RUNTIME_DIR");
        if (!runtime) return {false, "le compositeur Wayland « " + name + " » est introuvable sans XDG_RUNTIME_DIR", nullptr};
        socket = std::filesystem::path(*runtime) / name;
    }
    if (wayland_compositor_answers(socket)) return {true, {}, nullptr};
    return {false, "le compositeur Wayland « " + name + " » ne répond pas", nullptr};
}

}  // namespace

WindowingSystem find_windowing_system(std::span<const std::string> arguments, const Environment& environment) {
    const bool named = option_value(arguments, "platform") || non_empty_variable(environment, "QT_QPA_PLATFORM") ||
                       option_value(arguments, "display") || non_empty_variable(environment, "DISPLAY") ||
                       wayland_session(environment);
    if (!named) {
        return {"aucun système de fenêtres : ni DISPLAY ni WAYLAND_DISPLAY n'est défini, et aucune plateforme "
                "n'est nommée (QT_QPA_PLATFORM ou -platform)",
                nullptr};
    }
    std::vector<std::string> reasons;
    for (const std::string& platform : platforms_tried(arguments, environment)) {
        Verdict verdict;
        if (platform == "xcb") {
            verdict = x_platform(arguments, environment);
        } else if (platform.starts_with("wayland")) {
            verdict = wayland_platform(environment);
        } else {
            return {};
        }
        if (verdict.starts) return {std::nullopt, std::move(verdict.asked)};
        if (std::find(reasons.begin(), reasons.end(), verdict.reason) == reasons.end()) reasons.push_back(verdict.reason);
    }
    std::string said = "aucun système de fenêtres ne répond";
    for (std::size_t i = 0; i < reasons.size(); ++i) said += (i == 0 ? " : " : " ; ") + reasons[i];
    return {std::move(said), nullptr};
}

}  // namespace mirabex::ui::qt
