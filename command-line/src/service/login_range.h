// Which accounts the Linux service serves: root and the login range that login.defs gives.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace mirabex::cli {

// UID_MIN to UID_MAX, both included; the usual 1000 to 60000 for what login.defs leaves out.
struct LoginUidRange {
    std::uint32_t first = 1000;
    std::uint32_t last = 60000;
    friend bool operator==(const LoginUidRange&, const LoginUidRange&) = default;
};

// The range in the text of a login.defs file, read as the shadow tools read it: `NAME value`
// lines, `#` comments, the last of a name repeated counts, numbers in decimal, octal (0...) or
// hexadecimal (0x...). A value that is no such number leaves that end at its default.
LoginUidRange login_uid_range(std::string_view login_defs);

// The range of the login.defs file at `path`; a file that cannot be read as one (missing, not a
// regular file, larger than any real one) gives the defaults. So does one that someone besides
// root could have put there or changed (a link of another user's, say): `refused` then gets why.
LoginUidRange read_login_uid_range(const std::string& path, std::string* refused = nullptr);

// Root, and the range. Never the overflow account nobody (65534), whatever the range says.
bool is_served_account(std::uint32_t uid, const LoginUidRange& range);

// "root et aux comptes de connexion (uid 1000 à 60000)", as the refusal names them.
std::string served_accounts_text(const LoginUidRange& range);

}  // namespace mirabex::cli
