// Standard streams and the report file on Windows.
#include <windows.h>

#include <random>

#include "mirabex/hal/os_error.h"
#include "mirabex/hal/text.h"
#include "platform.h"
#include "windows/wide_windows.h"

namespace mirabex::cli {

namespace {

using hal::windows_backend::widen;

// Text for a standard stream goes through write_stream, which chooses between console and byte
// output. Its byte path and the report file share write_all, which loops until nothing is left or
// a write fails. A report is first written to a temporary file beside its target and moved onto it
// only after it is flushed and closed, so a failed write leaves an existing report as it was.
bool write_all(HANDLE handle, std::string_view bytes) {
    while (!bytes.empty()) {
        DWORD written = 0;
        // The minimum is taken before the cast, so a size beyond 32 bits is not truncated: 2.5 MiB
        // goes out as 1, 1 and 0.5 MiB.
        const auto chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 20));
        if (!WriteFile(handle, bytes.data(), chunk, &written, nullptr)) return false;
        bytes.remove_prefix(written);
    }
    return true;
}

// A console shows UTF-16; files and pipes get the UTF-8 bytes as they are.
bool write_stream(DWORD which, std::string_view text) {
    HANDLE handle = GetStdHandle(which);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return false;
    DWORD mode = 0;
    if (GetConsoleMode(handle, &mode)) {
        const std::wstring wide = widen(text);
        std::wstring_view rest = wide;
        while (!rest.empty()) {
            DWORD written = 0;
            const auto chunk = static_cast<DWORD>(std::min<std::size_t>(rest.size(), 8192));
            if (!WriteConsoleW(handle, rest.data(), chunk, &written, nullptr) || written == 0) return false;
            rest.remove_prefix(written);
        }
        return true;
    }
    return write_all(handle, text);
}

}  // namespace

bool write_standard_output(std::string_view text) { return write_stream(STD_OUTPUT_HANDLE, text); }
bool write_standard_error(std::string_view text) { return write_stream(STD_ERROR_HANDLE, text); }

Status<std::string> write_file_replacing(const std::string& path, std::string_view bytes) {
    std::random_device random;
    std::wstring temporary;
    HANDLE file = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 16 && file == INVALID_HANDLE_VALUE; ++attempt) {
        temporary = widen(path + ".tmp-" + text::format_unsigned(GetCurrentProcessId()) + "-" +
                          text::format_unsigned(random()));
        file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        // Only a name already taken is worth another random suffix; an error such as a missing
        // folder would repeat, so it ends the loop.
        if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) break;
    }
    if (file == INVALID_HANDLE_VALUE) return fail(hal::last_os_error_text());
    DWORD error = ERROR_SUCCESS;
    // The error is read before CloseHandle and DeleteFileW, which may overwrite the thread's last
    // error.
    if (!write_all(file, bytes) || !FlushFileBuffers(file)) error = GetLastError();
    CloseHandle(file);
    if (error == ERROR_SUCCESS &&
        !MoveFileExW(temporary.c_str(), widen(path).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        error = GetLastError();
    }
    if (error != ERROR_SUCCESS) {
        DeleteFileW(temporary.c_str());
        return fail(hal::os_error_text(static_cast<int>(error)));
    }
    return Unit{};
}

}  // namespace mirabex::cli
