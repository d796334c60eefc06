// The user's private runtime folder on Linux, where the instance lock and socket live.
#pragma once

#include <filesystem>
#include <optional>

#include "core/system/environment.h"

namespace mirabex::ui::linux_port {

// XDG_RUNTIME_DIR when it is an absolute path to a folder of this user's that nobody else may
// enter; else `mirabex-<uid>` under TMPDIR (or /tmp), made 0700 when missing, and used only
// when it is a real folder (no link) of this user's with no access for anyone else. Nothing
// when neither is such a folder.
std::optional<std::filesystem::path> user_runtime_folder(const Environment& environment);

// True when `folder` is a folder (not a link to one) owned by this user, closed to others.
bool is_private_folder(const std::filesystem::path& folder);

}  // namespace mirabex::ui::linux_port
