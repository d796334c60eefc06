// What the profile loader needs of the file system; each backend provides it.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "mirabex/hal/error.h"
#include "mirabex/hal/profile.h"

namespace mirabex::hal::profile_files {

// The names of the folder's entries in the order the system lists them. Entries the system
// reports with an error are left out.
HalResult<std::vector<std::string>> list_folder(const std::string& folder);

// Far above any real profile (a few kilobytes), low enough that a hostile file costs little.
inline constexpr std::size_t kProfileFileLimit = std::size_t{1} << 20;

// A file's bytes, and what its faults may show of them: nothing, where the backend read it under
// a privileged run's policy.
struct FileBytes {
    std::string bytes;
    FaultDetail detail = FaultDetail::Shown;
};

// The whole file. Only a plain file of at most kProfileFileLimit bytes is read, and opening
// never waits (a fifo would block for ever): anything else is an invalid-data error that names
// the file.
HalResult<FileBytes> read_file(const std::string& path);

std::string not_a_plain_file(const std::string& path);
std::string too_large(const std::string& path);

// `folder` exactly as given, then the system's separator unless it already ends with one.
std::string join_path(const std::string& folder, const std::string& name);

}  // namespace mirabex::hal::profile_files
