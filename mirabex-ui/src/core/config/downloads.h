// The user's Downloads folder, where the health report is saved. Windows: the Explorer's
// shell folder value read from the registry; Linux: XDG_DOWNLOAD_DIR of user-dirs.dirs.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/system/environment.h"
#include "core/system/io_error.h"
#include "core/system/platform_context.h"

namespace mirabex::ui {

// Under HKEY_CURRENT_USER.
inline constexpr std::string_view kShellFoldersKey =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
inline constexpr std::string_view kDownloadsValueName = "{374DE290-123F-4565-9164-39C4925E467B}";

// The Downloads folder when it exists; else USERPROFILE's (Linux: HOME's) `Downloads`, made on
// the first write; else the not-found error. On Linux, a HOME that is not the effective user's
// is refused ("dossier d'un autre utilisateur (uid N) : …"), as an own folder is.
IoResult<std::filesystem::path> downloads_dir(const PlatformContext& context = {});

// Writes the health report `sante-{seconds}.html` into the Downloads folder; the path written
// or the first error.
IoResult<std::filesystem::path> write_health_report_file(std::string_view contents,
                                                         const PlatformContext& context = {});

// One string value of `reg query` output.
struct RegistryString {
    bool expandable = false;  // REG_EXPAND_SZ
    std::string data;
};

// The data of value `name` in what `reg query` printed: the whole rest of its line after the
// type column, trimmed (a folder may hold spaces). Only REG_SZ and REG_EXPAND_SZ values count.
std::optional<RegistryString> find_registry_string(std::string_view output, std::string_view name);

// XDG_DOWNLOAD_DIR of a user-dirs.dirs file: its quoted value with the backslash escapes
// undone and a leading $HOME replaced by `home`; nothing when it is missing, not quoted,
// neither absolute nor under $HOME (the last valid assignment wins).
std::optional<std::string> user_dirs_download(std::string_view file, std::optional<std::string_view> home);

}  // namespace mirabex::ui
