// GetLastError texts in the form used by every message of the library.
#include <windows.h>

#include "mirabex/hal/os_error.h"
#include "mirabex/hal/text.h"
#include "mirabex/hal/wide.h"

namespace mirabex::hal {

// Builds error messages from the system text and the numeric code, so code 5 ends in "(os error
// 5)". last_os_error_text must run right after the failing call, before another call replaces the
// thread's error.
std::string os_error_text(int code) {
    wchar_t* buffer = nullptr;
    // The system allocates the text, hence the pointer to a pointer and the LocalFree below.
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        static_cast<DWORD>(code), 0, reinterpret_cast<LPWSTR>(&buffer), 0, nullptr);
    std::string message;
    if (length != 0 && buffer != nullptr) {
        message = std::string(text::trim(windows_backend::narrow(std::wstring_view(buffer, length))));
    }
    if (buffer != nullptr) LocalFree(buffer);
    if (message.empty()) message = "erreur inconnue";
    return message + " (os error " + text::format_integer(code) + ")";
}

int last_os_error_code() { return static_cast<int>(GetLastError()); }

std::string last_os_error_text() { return os_error_text(last_os_error_code()); }

}  // namespace mirabex::hal
