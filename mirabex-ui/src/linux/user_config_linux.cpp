#include "linux/user_config_linux.h"

#include "mirabex/hal/utf8_path.h"

namespace mirabex::ui::linux_port {

std::optional<std::filesystem::path> config_home(const Environment& environment) {
    // A relative XDG_CONFIG_HOME is invalid and must be ignored.
    if (auto xdg = non_empty_variable(environment, "XDG_CONFIG_HOME"); xdg && xdg->front() == '/') {
        return path_from_utf8(*xdg);
    }
    if (auto home = non_empty_variable(environment, "HOME")) return path_from_utf8(*home) / ".config";
    return std::nullopt;
}

}  // namespace mirabex::ui::linux_port
