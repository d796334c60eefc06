// CreateProcessW, with the one failure that is safe to try again: a new process that ended before
// it had started. Wine does that now and then under heavy load and says ERROR_INTERNAL_ERROR;
// nothing of the program has run then, so it is created once more, and only once.
#pragma once

#include <windows.h>

namespace mirabex::hal::windows_backend {

using CreateProcessCall = BOOL(WINAPI*)(LPCWSTR, LPWSTR, LPSECURITY_ATTRIBUTES, LPSECURITY_ATTRIBUTES, BOOL, DWORD,
                                        LPVOID, LPCWSTR, LPSTARTUPINFOW, LPPROCESS_INFORMATION);

inline BOOL create_process(LPCWSTR application, LPWSTR command_line, BOOL inherit, DWORD flags, LPVOID environment,
                           LPSTARTUPINFOW startup, LPPROCESS_INFORMATION info, CreateProcessCall call = CreateProcessW) {
    const auto create = [&] {
        return call(application, command_line, nullptr, nullptr, inherit, flags, environment, nullptr, startup, info);
    };
    if (create()) return TRUE;
    if (GetLastError() != ERROR_INTERNAL_ERROR) return FALSE;
    return create();
}

}  // namespace mirabex::hal::windows_backend
