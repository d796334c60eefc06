// Text helpers: White_Space trimming, lossy UTF-8 decoding, escaped names, UTF-16, ASCII
// folding, numbers.
#include "mirabex/hal/text.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace mirabex::text {

// Converts between UTF-8, UTF-16 and code points, and adds trimming, name escaping, ASCII-only
// case folding and number formatting on top. UTF-8 decoding rests on sequence_length, which judges
// one position and gives either a well-formed length or the number of bytes to give up. decode_at
// then only assembles bits, so it must come after that check. Loops keep a byte offset and advance
// it by one of those two lengths, so ill-formed input cannot stall them. No state is shared
// between calls.
bool is_white_space(char32_t c) noexcept {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

namespace {

constexpr char32_t replacement = 0xFFFD;

// Length of the well-formed sequence at `pos`, or 0 with `subpart` set to the length of
// the maximal ill-formed subpart (at least 1) to replace by one U+FFFD.
std::size_t sequence_length(std::string_view s, std::size_t pos, std::size_t& subpart) noexcept {
    // Plain char may be signed; without the cast a byte such as 0xE2 would compare as negative and
    // miss every range below.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    // Reads without a bounds check, so `pos` must be below s.size().
    const unsigned char lead = byte(pos);
    subpart = 1;
    if (lead < 0x80) return 1;
    std::size_t need = 0;
    unsigned char low = 0x80, high = 0xBF;  // range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        need = 1;
    } else if (lead == 0xE0) {
        // E0 80 80 would be an overlong form. E0 A0 80 is U+0800, the first code point that needs
        // three bytes.
        need = 2, low = 0xA0;
    } else if ((lead >= 0xE1 && lead <= 0xEC) || lead == 0xEE || lead == 0xEF) {
        need = 2;
    } else if (lead == 0xED) {
        // ED 9F BF is U+D7FF; a second byte from A0 up would encode a surrogate.
        need = 2, high = 0x9F;
    } else if (lead == 0xF0) {
        // F0 90 80 80 is U+10000; a lower second byte would be overlong.
        need = 3, low = 0x90;
    } else if (lead >= 0xF1 && lead <= 0xF3) {
        need = 3;
    } else if (lead == 0xF4) {
        // F4 8F BF BF is U+10FFFF, the last code point.
        need = 3, high = 0x8F;
    } else {
        // A stray continuation byte, the overlong leads C0 and C1, or F5 and above: one byte is
        // given up.
        return 0;
    }
    for (std::size_t i = 1; i <= need; ++i) {
        // Input cut short: E2 82 at the end leaves `subpart` at 2, so both bytes become one
        // replacement.
        if (pos + i >= s.size()) return 0;
        const unsigned char b = byte(pos + i);
        const unsigned char lo = i == 1 ? low : 0x80;
        const unsigned char hi = i == 1 ? high : 0xBF;
        if (b < lo || b > hi) return 0;
        // Counts only accepted bytes. In E2 82 41 the third byte fails with `subpart` at 2, so the
        // "A" is not swallowed and is read next.
        subpart = i + 1;
    }
    return need + 1;
}

// Takes `length` from sequence_length and checks nothing; a length of 0 must not get here, as the
// default case reads four bytes. E2 82 AC gives 0x2000 | 0x80 | 0x2C = U+20AC.
char32_t decode_at(std::string_view s, std::size_t pos, std::size_t length) noexcept {
    const auto byte = [&](std::size_t i) { return static_cast<char32_t>(static_cast<unsigned char>(s[i])); };
    switch (length) {
        case 1: return byte(pos);
        case 2: return ((byte(pos) & 0x1F) << 6) | (byte(pos + 1) & 0x3F);
        case 3: return ((byte(pos) & 0x0F) << 12) | ((byte(pos + 1) & 0x3F) << 6) | (byte(pos + 2) & 0x3F);
        default:
            return ((byte(pos) & 0x07) << 18) | ((byte(pos + 1) & 0x3F) << 12) | ((byte(pos + 2) & 0x3F) << 6) |
                   (byte(pos + 3) & 0x3F);
    }
}

}  // namespace

// Moves `pos` forward by at least one byte, which is what ends the callers' loops. They must check
// that `pos` is below the size first. A U+FFFD result may also be one that was really in the text.
char32_t next_code_point(std::string_view utf8, std::size_t& pos) noexcept {
    std::size_t subpart = 1;
    const std::size_t length = sequence_length(utf8, pos, subpart);
    if (length == 0) {
        pos += subpart;
        return replacement;
    }
    const char32_t c = decode_at(utf8, pos, length);
    pos += length;
    return c;
}

// An ill-formed subpart counts as one, so the result matches the number of code points
// decode_utf8_lossy would produce: "a", FF, "b" counts 3.
std::size_t code_point_count(std::string_view utf8) noexcept {
    std::size_t count = 0;
    for (std::size_t pos = 0; pos < utf8.size(); ++count) next_code_point(utf8, pos);
    return count;
}

void append_utf8(std::string& out, char32_t c) {
    // Surrogates and values past U+10FFFF have no valid UTF-8 form, so what is appended stays
    // well-formed whatever the caller passes.
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = replacement;
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        // U+00E9: 0xE9 >> 6 is 3, giving C3, and the low six bits 0x29 give A9.
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

std::size_t utf8_sequence_length(std::string_view bytes, std::size_t pos) noexcept {
    std::size_t subpart = 1;
    // The subpart length is dropped: on 0 the caller learns that the bytes are ill-formed, but not
    // how many to skip.
    return sequence_length(bytes, pos, subpart);
}

bool is_valid_utf8(std::string_view bytes) noexcept {
    for (std::size_t pos = 0; pos < bytes.size();) {
        std::size_t subpart = 1;
        const std::size_t length = sequence_length(bytes, pos, subpart);
        if (length == 0) return false;
        pos += length;
    }
    return true;
}

std::string decode_utf8_lossy(std::string_view bytes) {
    // Fast path: most text from the machine is ASCII or valid UTF-8 already.
    if (is_valid_utf8(bytes)) return std::string(bytes);
    std::string out;
    // Only a first guess: one bad byte grows to the three of U+FFFD, so heavily damaged input can
    // still reallocate.
    out.reserve(bytes.size() + 8);
    for (std::size_t pos = 0; pos < bytes.size();) {
        std::size_t subpart = 1;
        const std::size_t length = sequence_length(bytes, pos, subpart);
        if (length == 0) {
            // The UTF-8 bytes of `replacement`.
            out.append("\xEF\xBF\xBD");
            pos += subpart;
        } else {
            out.append(bytes.substr(pos, length));
            pos += length;
        }
    }
    return out;
}

std::string decode_utf8_lossy(std::span<const std::uint8_t> bytes) {
    return decode_utf8_lossy(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

namespace {

// Characters a terminal shows as nothing, or that reorder what it shows around them: a name
// holding them reads as another (U+202E shows "fdp.exe" as "exe.pdf").
bool invisible_or_reordering(char32_t c) noexcept {
    return (c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) ||
           c == 0x2028 || c == 0x2029 || c == 0xFEFF;
}

}  // namespace

// Ill-formed bytes are written out as \xNN rather than replaced by U+FFFD, so two names that
// differ only in bad bytes still look different: FF gives \xff and FE gives \xfe.
std::string escape_controls(std::string_view bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size());
    const auto escape_bytes = [&](std::size_t pos, std::size_t count) {
        for (std::size_t i = pos; i < pos + count; ++i) {
            const auto b = static_cast<unsigned char>(bytes[i]);
            out += "\\x";
            out += digits[b >> 4];
            out += digits[b & 0xF];
        }
    };
    for (std::size_t pos = 0; pos < bytes.size();) {
        std::size_t subpart = 1;
        const std::size_t length = sequence_length(bytes, pos, subpart);
        if (length == 0) {
            escape_bytes(pos, subpart);
            pos += subpart;
            continue;
        }
        // A line break would forge a line of its own; ESC, CSI (U+009B) and their kin make the
        // terminal act instead of show. A backslash is escaped too, or a name holding one
        // followed by "n" would read as the one with a line break there.
        const char32_t c = decode_at(bytes, pos, length);
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) {
            // Escapes the encoded bytes, not the code point: U+009B is stored as C2 9B and comes
            // out as \xc2\x9b.
            escape_bytes(pos, length);
        } else if (invisible_or_reordering(c)) {
            out += "\\u";
            // Four digits are enough because the highest code point in the set is U+FEFF. U+202E
            // yields 2, 0, 2, e from the top nibble down.
            for (int shift = 12; shift >= 0; shift -= 4) out += digits[(c >> shift) & 0xF];
        } else {
            out.append(bytes.substr(pos, length));
        }
        pos += length;
    }
    return out;
}

namespace {

// Length in bytes of a White_Space code point starting at `pos`, 0 if none.
std::size_t white_space_at(std::string_view s, std::size_t pos) noexcept {
    std::size_t next = pos;
    // An ill-formed sequence decodes to U+FFFD, which is not White_Space, so trimming stops at
    // damaged bytes and keeps them.
    const char32_t c = next_code_point(s, next);
    return is_white_space(c) ? next - pos : 0;
}

// Length in bytes of a White_Space code point ending at `end`, 0 if none.
std::size_t white_space_before(std::string_view s, std::size_t end) noexcept {
    // White_Space code points are 1 to 3 bytes long.
    for (std::size_t length = 1; length <= 3 && length <= end; ++length) {
        const std::size_t start = end - length;
        const auto lead = static_cast<unsigned char>(s[start]);
        if ((lead & 0xC0) == 0x80) continue;  // a continuation byte: the sequence starts earlier
        std::size_t next = start;
        const char32_t c = next_code_point(s, next);
        // The decoded sequence must finish exactly at `end`. For 20 80 the lead found is the
        // space, but it is one byte long and leaves the stray 80 uncovered, so nothing is trimmed.
        return next == end && is_white_space(c) ? length : 0;
    }
    // No lead within three bytes: a longer code point, or only continuation bytes.
    return 0;
}

}  // namespace

std::string_view trim_start(std::string_view utf8) noexcept {
    std::size_t start = 0;
    while (start < utf8.size()) {
        const std::size_t length = white_space_at(utf8, start);
        if (length == 0) break;
        start += length;
    }
    // The result is a view into the caller's text, which must outlive it; input made only of white
    // space gives an empty view.
    return utf8.substr(start);
}

std::string_view trim_end(std::string_view utf8) noexcept {
    std::size_t end = utf8.size();
    while (end > 0) {
        const std::size_t length = white_space_before(utf8, end);
        if (length == 0) break;
        end -= length;
    }
    return utf8.substr(0, end);
}

std::string_view trim(std::string_view utf8) noexcept { return trim_end(trim_start(utf8)); }

std::u16string utf8_to_utf16(std::string_view utf8) {
    std::u16string out;
    // Enough for any input: a code point never takes more UTF-16 units than UTF-8 bytes, four
    // bytes becoming two units at most.
    out.reserve(utf8.size());
    for (std::size_t pos = 0; pos < utf8.size();) {
        const char32_t c = next_code_point(utf8, pos);
        if (c >= 0x10000) {
            const char32_t v = c - 0x10000;
            // U+1F600: v is 0xF600, the top ten bits 0x3D give D83D and the low ten 0x200 give
            // DE00.
            out.push_back(static_cast<char16_t>(0xD800 + (v >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(c));
        }
    }
    return out;
}

std::string utf16_to_utf8(std::u16string_view utf16) {
    std::string out;
    out.reserve(utf16.size());
    for (std::size_t i = 0; i < utf16.size(); ++i) {
        char32_t c = utf16[i];
        // The bound on i + 1 comes before the reads of the next unit, so a high surrogate at the
        // very end falls through to the replacement.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 && utf16[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            // Only this unit is consumed: after an unpaired high surrogate, the next unit is
            // judged on its own.
            c = replacement;
        }
        append_utf8(out, c);
    }
    return out;
}

// Unlike std::tolower this ignores the locale and leaves bytes from 0x80 up alone, so UTF-8 text
// stays intact.
char ascii_lower(char c) noexcept { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
char ascii_upper(char c) noexcept { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::string ascii_lowercase(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = ascii_lower(c);
    return out;
}

std::string ascii_uppercase(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = ascii_upper(c);
    return out;
}

// Letters outside ASCII must match byte for byte: "É" and "é" are different here.
bool ascii_iequals(std::string_view a, std::string_view b) noexcept {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
    }
    return true;
}

bool ascii_istarts_with(std::string_view s, std::string_view prefix) noexcept {
    return s.size() >= prefix.size() && ascii_iequals(s.substr(0, prefix.size()), prefix);
}

bool ascii_icontains(std::string_view haystack, std::string_view needle) noexcept {
    if (needle.empty()) return true;
    // Written as a sum, because haystack.size() - needle.size() would wrap around when the needle
    // is longer.
    for (std::size_t i = 0; i + needle.size() <= haystack.size(); ++i) {
        if (ascii_iequals(haystack.substr(i, needle.size()), needle)) return true;
    }
    return false;
}

std::string format_fixed(double value, int decimals) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    // The largest double has 309 digits before the point, so with sign and point about 200
    // decimals still fit; beyond that to_chars reports an error.
    char buffer[512];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    if (ec != std::errc{}) return "0";
    std::string out(buffer, end);
    // "-0.0" reads oddly in a status text; a rounded zero has no sign.
    if (out.front() == '-' && out.find_first_not_of("-0.") == std::string::npos) out.erase(0, 1);
    return out;
}

std::string format_integer(std::int64_t value) {
    // The longest value, the minimum with its sign, takes 20 characters, so `ec` needs no check;
    // the unsigned maximum also has 20 digits.
    char buffer[24];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, end);
}

std::string format_unsigned(std::uint64_t value) {
    char buffer[24];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, end);
}

std::string format_status_hex(std::uint32_t status) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out = "0x00000000";
    // Fills from the right, leaving leading zeros in place: for 0xC0000022 nibble 0 puts "2" at
    // index 9 and nibble 7 puts "c" at index 2.
    for (int i = 0; i < 8; ++i) out[9 - i] = digits[(status >> (4 * i)) & 0xF];
    return out;
}

}  // namespace mirabex::text
