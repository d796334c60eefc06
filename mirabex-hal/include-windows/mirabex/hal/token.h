// Who a Windows process runs as, read from its token.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace mirabex::hal::windows_backend {

// The TOKEN_USER of `token`, in a buffer that also holds the SID it points to; nullopt when it
// cannot be read (GetLastError says why).
std::optional<std::vector<unsigned char>> token_user(HANDLE token);

inline PSID token_user_sid(const std::vector<unsigned char>& user) {
    return reinterpret_cast<const TOKEN_USER*>(user.data())->User.Sid;
}

// The SID, as text, of the account that process `pid` runs as; nullopt when it cannot be read.
std::optional<std::string> process_user_sid(DWORD pid);

}  // namespace mirabex::hal::windows_backend
