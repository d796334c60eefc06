// Small file reads for the Linux backend: whole files with a size cap, errno on failure.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "mirabex/hal/result.h"

namespace mirabex::hal::linux_backend {

// The whole file, at most `limit` bytes (more is an EFBIG failure); the error is an errno.
Result<std::vector<std::uint8_t>, int> read_file_bytes(const std::string& path, std::size_t limit);
Result<std::string, int> read_file_text(const std::string& path, std::size_t limit = 1 << 20);

}  // namespace mirabex::hal::linux_backend
