// Whole small files of the Linux backend.
#include "linux/file_linux.h"

#include <fcntl.h>

#include "mirabex/os/file_io.h"

namespace mirabex::hal::linux_backend {

// Loads small files whole under a size limit; the byte version copies what the text version read,
// so both share one read path and the same error codes.
Result<std::vector<std::uint8_t>, int> read_file_bytes(const std::string& path, std::size_t limit) {
    auto text = read_file_text(path, limit);
    if (!text) return fail(text.error());
    return std::vector<std::uint8_t>(text->begin(), text->end());
}

Result<std::string, int> read_file_text(const std::string& path, std::size_t limit) {
    return os::read_regular_at(AT_FDCWD, path, limit);
}

}  // namespace mirabex::hal::linux_backend
