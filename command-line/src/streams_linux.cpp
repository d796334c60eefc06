// Standard streams on Linux.
#include <unistd.h>

#include "linux/file_linux.h"
#include "platform.h"

namespace mirabex::cli {

// Both standard streams hand the caller's bytes to one shared helper, differing only in the
// descriptor, and return its result.
bool write_standard_output(std::string_view text) { return hal::linux_backend::write_whole(STDOUT_FILENO, text); }
bool write_standard_error(std::string_view text) { return hal::linux_backend::write_whole(STDERR_FILENO, text); }

}  // namespace mirabex::cli
