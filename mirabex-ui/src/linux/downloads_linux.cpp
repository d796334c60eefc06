// The Downloads folder from the user's XDG user-dirs.dirs, in a home of the user's own.
#include <unistd.h>

#include "core/config/downloads.h"
#include "core/system/own_folder.h"
#include "core/system/file_system.h"
#include "linux/user_config_linux.h"
#include "mirabex/hal/process.h"
#include "mirabex/hal/utf8_path.h"
#include "mirabex/os/chase.h"
#include "mirabex/os/file_io.h"

namespace mirabex::ui {
namespace {

// user-dirs.dirs, taken only from a folder of the effective user's own and through no link but
// one that no one but root or the user could have put there, as the configuration folder is:
// another user's (root run with that user's XDG_CONFIG_HOME) would say where root writes. A
// privileged run reads it only where whoever else could have chosen the way (a hard link in a
// shared folder) could read it too: the folder it names shows in the report's path.
std::optional<std::string> own_user_dirs(const std::filesystem::path& config) {
    unsigned flags = os::CHASE_TRUSTED_LINKS;
    if (hal::running_privileged()) flags |= os::CHASE_SAFE | os::CHASE_READ;
    auto file = os::chase((config / "user-dirs.dirs").native(), {flags, std::nullopt});
    if (!file || !file->entry || file->folder_info.st_uid != ::geteuid()) return std::nullopt;
    // Nor someone else's file in it (a folder of root's that all may write, as /tmp, or a file
    // handed over): its owner would say where the report is written.
    if (file->info.st_uid != ::geteuid()) return std::nullopt;
    auto text = os::read_regular(file->entry.get(), 64 * 1024);
    if (!text) return std::nullopt;
    return std::move(*text);
}

}  // namespace

IoResult<std::filesystem::path> downloads_dir(const PlatformContext& context) {
    const Environment& environment = *context.environment;
    const auto home = non_empty_variable(environment, "HOME");
    // A home that is not the effective user's (root run with a user's HOME) lends nothing: its
    // user-dirs.dirs or links would say where root writes.
    if (home) {
        auto own = OwnFolder::open(path_from_utf8(*home), false);
        if (!own && own.error().kind == IoError::Kind::Refused) return fail(std::move(own).error());
    }
    if (auto config = linux_port::config_home(environment)) {
        if (auto file = own_user_dirs(*config)) {
            if (auto folder = user_dirs_download(*file, home); folder && is_folder(path_from_utf8(*folder))) {
                return path_from_utf8(*folder);
            }
        }
    }
    if (home) return path_from_utf8(*home) / "Downloads";
    return fail(IoError::not_found(kNoDownloadsFolder));
}

}  // namespace mirabex::ui
