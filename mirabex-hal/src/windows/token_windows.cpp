// The user of a token or a process.
#include "windows/token_windows.h"

#include <sddl.h>

#include "windows/wide_windows.h"

namespace mirabex::hal::windows_backend {

std::optional<std::vector<unsigned char>> token_user(HANDLE token) {
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    if (size == 0) return std::nullopt;
    std::vector<unsigned char> buffer(size);
    if (!GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) return std::nullopt;
    return buffer;
}

std::optional<std::string> process_user_sid(DWORD pid) {
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (process == nullptr) return std::nullopt;
    HANDLE token = nullptr;
    const BOOL opened = OpenProcessToken(process, TOKEN_QUERY, &token);
    CloseHandle(process);
    if (!opened) return std::nullopt;
    const auto user = token_user(token);
    CloseHandle(token);
    LPWSTR text = nullptr;
    if (!user || !ConvertSidToStringSidW(token_user_sid(*user), &text)) return std::nullopt;
    std::string sid = narrow(text);
    LocalFree(text);
    return sid;
}

}  // namespace mirabex::hal::windows_backend
