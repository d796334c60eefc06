// The login uid range of login.defs, and who the Linux service serves with it.
#include "service/login_range.h"

#include <charconv>
#include <optional>

#include "mirabex/hal/text.h"

namespace mirabex::cli {

namespace {

// Left out by is_served_account even when a configured UID_MAX reaches this far.
constexpr std::uint32_t kNobodyUid = 65534;

// Stripping the carriage return too lets a file with CRLF line ends read the same. The result is a
// view into the caller's text.
std::string_view trim_ascii(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// strtoul with base 0, taken whole: 0x for hexadecimal, a leading 0 for octal.
std::optional<std::uint32_t> parse_number(std::string_view text) {
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
    int base = 10;
    // A bare "0x" is too short for this branch: it falls to octal, where the x gets it refused.
    // "0100" gives 64, and a lone "0" stays decimal.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    } else if (text.size() > 1 && text[0] == '0') {
        base = 8;
        text.remove_prefix(1);
    }
    std::uint32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // from_chars stops at the first character it cannot use, so the end check is what refuses
    // "1000abc"; a value past 32 bits comes back as an error.
    if (text.empty() || error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

LoginUidRange login_uid_range(std::string_view login_defs) {
    LoginUidRange range;
    const LoginUidRange defaults;
    while (!login_defs.empty()) {
        const auto line_end = login_defs.find('\n');
        const std::string_view line = trim_ascii(login_defs.substr(0, line_end));
        // Without the npos case, npos + 1 would wrap to 0 and the last line would be read forever.
        login_defs = line_end == std::string_view::npos ? std::string_view{} : login_defs.substr(line_end + 1);
        if (line.empty() || line.front() == '#') continue;
        const auto gap = line.find_first_of(" \t");
        if (gap == std::string_view::npos) continue;
        const std::string_view name = line.substr(0, gap);
        const std::string_view value = trim_ascii(line.substr(gap));
        // The last line for a name wins, and an unreadable value puts back the default, not what
        // an earlier line set.
        if (name == "UID_MIN") range.first = parse_number(value).value_or(defaults.first);
        if (name == "UID_MAX") range.last = parse_number(value).value_or(defaults.last);
    }
    return range;
}

bool is_served_account(std::uint32_t uid, const LoginUidRange& range) {
    // Both bounds are included; if first is above last, only root is served.
    return uid == 0 || (uid != kNobodyUid && uid >= range.first && uid <= range.last);
}

std::string served_accounts_text(const LoginUidRange& range) {
    return "root et aux comptes de connexion (uid " + text::format_unsigned(range.first) + " à " +
           text::format_unsigned(range.last) + ")";
}

}  // namespace mirabex::cli
