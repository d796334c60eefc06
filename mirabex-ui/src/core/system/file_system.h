// The few file operations the program's own files need, each bounded and with the system's
// error; the platform primitives live in file_system_<platform>.cpp.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/system/io_error.h"

namespace mirabex::ui {

// Creates `folder` and every missing folder above it (on Linux private to the user, 0700).
// An existing folder is success; an existing file of that name is an error.
IoStatus create_folders(const std::filesystem::path& folder);

// Writes `contents` whole: into a new temporary file beside `target`, flushed to the disk,
// then renamed over `target`. A crash or a full disk leaves the old file or the new one,
// never a part of either; a failed write removes the temporary file.
IoStatus replace_file(const std::filesystem::path& target, std::string_view contents);

// Appends `bytes` with one write to `file`, creating it when missing and never truncating;
// other writers (a second instance) may hold it open at the same time. Open and closed here.
IoStatus append_to_file(const std::filesystem::path& file, std::string_view bytes);

// The whole content of the regular file `file`; more than `limit` bytes is an error.
IoResult<std::string> read_file(const std::filesystem::path& file, std::size_t limit);

// True when `path` names an existing folder (through symbolic links).
bool is_folder(const std::filesystem::path& path);

// ---- primitives of the platform files -----------------------------------------------------

namespace file_system_port {

// Makes one folder whose parent exists; 0 on success, the system's error code otherwise
// (the "already exists" code when something of that name is there).
int make_one_folder(const std::filesystem::path& folder);
bool already_exists(int code);

}  // namespace file_system_port

}  // namespace mirabex::ui
