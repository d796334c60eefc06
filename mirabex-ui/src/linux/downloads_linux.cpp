// The Downloads folder from the user's XDG user-dirs.dirs, in a home of the user's own.
#include "core/config/downloads.h"
#include "core/system/own_folder.h"
#include "core/system/file_system.h"
#include "core/system/utf8_path.h"
#include "linux/user_config_linux.h"

namespace mirabex::ui {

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
        if (auto file = read_file(*config / "user-dirs.dirs", 64 * 1024)) {
            if (auto folder = user_dirs_download(*file, home); folder && is_folder(path_from_utf8(*folder))) {
                return path_from_utf8(*folder);
            }
        }
    }
    if (home) return path_from_utf8(*home) / "Downloads";
    return fail(IoError::not_found(kNoDownloadsFolder));
}

}  // namespace mirabex::ui
