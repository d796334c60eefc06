// The user of a token.
#include "mirabex/hal/token.h"

#include <sddl.h>

#include "mirabex/hal/wide.h"

namespace mirabex::hal::windows_backend {

// The bytes start with a TOKEN_USER whose SID pointer points into this same buffer, so the SID is
// valid only while the vector lives.
std::optional<std::vector<unsigned char>> token_user(HANDLE token) {
    DWORD size = 0;
    // Expected to fail: it only asks for the size, which stays 0 for an unusable handle.
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    if (size == 0) return std::nullopt;
    std::vector<unsigned char> buffer(size);
    if (!GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) return std::nullopt;
    return buffer;
}

std::optional<std::string> token_user_sid_text(HANDLE token) {
    const auto user = token_user(token);
    LPWSTR text = nullptr;
    // An empty `user` stops here before it is dereferenced.
    if (!user || !ConvertSidToStringSidW(token_user_sid(*user), &text)) return std::nullopt;
    std::string sid = narrow(text);
    LocalFree(text);
    return sid;
}

}  // namespace mirabex::hal::windows_backend
