// The user's configuration home by the XDG rules, where autostart entries and user-dirs.dirs live.
#pragma once

#include <filesystem>
#include <optional>

#include "core/system/environment.h"

namespace mirabex::ui::linux_port {

// XDG_CONFIG_HOME when it is an absolute path, else HOME's `.config`; nothing without either.
std::optional<std::filesystem::path> config_home(const Environment& environment);

}  // namespace mirabex::ui::linux_port
