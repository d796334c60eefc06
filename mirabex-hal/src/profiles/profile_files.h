// What the profile loader needs of the file system; each backend provides it.
#pragma once

#include <string>
#include <vector>

#include "mirabex/hal/error.h"

namespace mirabex::hal::profile_files {

// The names of the folder's entries in the order the system lists them. Entries the system
// reports with an error are left out.
HalResult<std::vector<std::string>> list_folder(const std::string& folder);

// The whole file, as bytes.
HalResult<std::string> read_file(const std::string& path);

// `folder` exactly as given, then the system's separator unless it already ends with one.
std::string join_path(const std::string& folder, const std::string& name);

}  // namespace mirabex::hal::profile_files
