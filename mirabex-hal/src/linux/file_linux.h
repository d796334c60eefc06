// Whole small files of the Linux backend (sysfs, procfs, the firmware table), read with a size
// cap through the one bounded read; errno on failure.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "mirabex/hal/result.h"

namespace mirabex::hal::linux_backend {

// The whole regular file at `path`, at most `limit` bytes (more is an EFBIG failure).
Result<std::vector<std::uint8_t>, int> read_file_bytes(const std::string& path, std::size_t limit);
Result<std::string, int> read_file_text(const std::string& path, std::size_t limit = 1 << 20);

}  // namespace mirabex::hal::linux_backend
