// errno texts in the form used by every message of the library.
#include <cerrno>
#include <cstring>

#include "mirabex/hal/os_error.h"
#include "mirabex/hal/text.h"

namespace mirabex::hal {

std::string os_error_text(int code) {
    char buffer[256] = {};
    // GNU strerror_r may return a static string instead of filling the buffer.
    const char* message = strerror_r(code, buffer, sizeof buffer);
    return text::decode_utf8_lossy(std::string_view(message)) + " (os error " + text::format_integer(code) + ")";
}

int last_os_error_code() { return errno; }

std::string last_os_error_text() { return os_error_text(errno); }

}  // namespace mirabex::hal
