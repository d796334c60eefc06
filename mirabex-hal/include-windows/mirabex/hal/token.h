// Whom a Windows token is for: a process's, or a client's that a server acts as.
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

// The SID, as text, of the account `token` is for; nullopt when it cannot be read.
std::optional<std::string> token_user_sid_text(HANDLE token);

}  // namespace mirabex::hal::windows_backend
