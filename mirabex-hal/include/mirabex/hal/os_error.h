// The operating system's own error text: its message, " (os error ", the code, ")".
#pragma once

#include <string>

namespace mirabex::hal {

// `code` is errno on Linux and a GetLastError code on Windows.
std::string os_error_text(int code);
// The same for the calling thread's last error.
std::string last_os_error_text();
int last_os_error_code();

}  // namespace mirabex::hal
