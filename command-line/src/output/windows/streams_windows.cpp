// Standard streams on Windows.
#include <windows.h>

#include "mirabex/hal/wide.h"
#include "mirabex/os/file_io.h"
#include "platform.h"

namespace mirabex::cli {

namespace {

using hal::windows_backend::widen;

// A console shows UTF-16; files and pipes get the UTF-8 bytes as they are.
bool write_stream(DWORD which, std::string_view text) {
    HANDLE handle = GetStdHandle(which);
    // Null means the process has no such stream, as a program without a console may find.
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return false;
    DWORD mode = 0;
    // Succeeds on console handles only, which tells them from files and pipes.
    if (GetConsoleMode(handle, &mode)) {
        const std::wstring wide = widen(text);
        std::wstring_view rest = wide;
        while (!rest.empty()) {
            DWORD written = 0;
            // Long text goes out in bounded pieces: 20000 units take at least three calls, 8192,
            // 8192 and 3616.
            const auto chunk = static_cast<DWORD>(std::min<std::size_t>(rest.size(), 8192));
            // A call that succeeds but writes nothing would otherwise repeat forever.
            if (!WriteConsoleW(handle, rest.data(), chunk, &written, nullptr) || written == 0) return false;
            // Advances by what was written, not by `chunk`, so a short write loses nothing.
            rest.remove_prefix(written);
        }
        return true;
    }
    return os::write_all(handle, text) == 0;
}

}  // namespace

bool write_standard_output(std::string_view text) { return write_stream(STD_OUTPUT_HANDLE, text); }
bool write_standard_error(std::string_view text) { return write_stream(STD_ERROR_HANDLE, text); }

}  // namespace mirabex::cli
