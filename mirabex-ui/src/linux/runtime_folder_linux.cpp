// The user's private runtime folder on Linux.
#include "linux/runtime_folder_linux.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "mirabex/hal/utf8_path.h"
#include "mirabex/os/chase.h"

namespace mirabex::ui::linux_port {
namespace {

std::optional<std::filesystem::path> absolute_variable(const Environment& environment, std::string_view name) {
    auto value = non_empty_variable(environment, name);
    if (!value || value->front() != '/') return std::nullopt;
    return path_from_utf8(*value);
}

}  // namespace

bool is_private_folder(const std::filesystem::path& folder) {
    auto chased = os::chase(folder.native(), {os::CHASE_NOFOLLOW, std::nullopt});
    if (!chased || !chased->entry) return false;
    const struct stat& info = chased->info;
    // Its files are the user's alone, and no one else may even see them.
    return S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
}

std::optional<std::filesystem::path> user_runtime_folder(const Environment& environment) {
    if (auto runtime = absolute_variable(environment, "XDG_RUNTIME_DIR"); runtime && is_private_folder(*runtime)) {
        return runtime;
    }
    const std::filesystem::path temporary = absolute_variable(environment, "TMPDIR").value_or("/tmp");
    // Anyone may make this name first in a shared temporary folder: it is used only once it is
    // checked to be this user's own, and otherwise the program runs without the lock.
    const std::filesystem::path own = temporary / ("mirabex-" + std::to_string(::geteuid()));
    ::mkdir(own.c_str(), 0700);
    if (is_private_folder(own)) return own;
    return std::nullopt;
}

}  // namespace mirabex::ui::linux_port
