// Standard streams on Linux.
#include <unistd.h>

#include "mirabex/os/file_io.h"
#include "platform.h"

namespace mirabex::cli {

// True only when write_all returns 0; any other result is its error, dropped here.
bool write_standard_output(std::string_view text) { return os::write_all(STDOUT_FILENO, text) == 0; }
bool write_standard_error(std::string_view text) { return os::write_all(STDERR_FILENO, text) == 0; }

}  // namespace mirabex::cli
