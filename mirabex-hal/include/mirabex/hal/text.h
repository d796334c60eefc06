// Text helpers shared by every module: trimming, lossy UTF-8, escaped names, UTF-16, ASCII
// folding, numbers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace mirabex::text {

// True for the Unicode White_Space code points (U+0009..U+000D, U+0020, U+0085, U+00A0,
// U+1680, U+2000..U+200A, U+2028, U+2029, U+202F, U+205F, U+3000).
bool is_white_space(char32_t c) noexcept;

// Removes White_Space from both ends of valid UTF-8 text.
std::string_view trim(std::string_view utf8) noexcept;
std::string_view trim_start(std::string_view utf8) noexcept;
std::string_view trim_end(std::string_view utf8) noexcept;

// Decodes bytes as UTF-8, replacing each maximal ill-formed subpart by U+FFFD.
std::string decode_utf8_lossy(std::string_view bytes);
std::string decode_utf8_lossy(std::span<const std::uint8_t> bytes);
bool is_valid_utf8(std::string_view bytes) noexcept;
// Length of the well-formed UTF-8 sequence starting at `pos` (< size), 0 when it is ill-formed.
std::size_t utf8_sequence_length(std::string_view bytes, std::size_t pos) noexcept;

// Next scalar value of valid UTF-8 text at `pos` (advanced past it).
char32_t next_code_point(std::string_view utf8, std::size_t& pos) noexcept;

// Bytes that others chose (file names, link targets, what a program printed) as text a terminal
// shows on one line as it is: each control character (C0, DEL and C1) becomes \n, \t, \r or \xHH
// for each of its bytes, each byte of an ill-formed sequence \xHH, a backslash \\, and each
// character that shows as nothing or reorders the text around it (the bidirectional embeddings,
// overrides and isolates U+202A..U+202E and U+2066..U+2069, U+2028, U+2029, U+200B..U+200F and
// U+FEFF) \uHHHH, in lower-case hexadecimal; everything else stays as it was. The result is
// valid UTF-8, holds none of these characters, and tells any two different inputs apart.
std::string escape_controls(std::string_view bytes);
std::size_t code_point_count(std::string_view utf8) noexcept;
void append_utf8(std::string& out, char32_t c);

// UTF-8 to UTF-16 (invalid input is decoded lossily first) and back (unpaired surrogates
// become U+FFFD).
std::u16string utf8_to_utf16(std::string_view utf8);
std::string utf16_to_utf8(std::u16string_view utf16);

// ASCII-only case folding: A-Z and a-z, every other byte unchanged.
char ascii_lower(char c) noexcept;
char ascii_upper(char c) noexcept;
std::string ascii_lowercase(std::string_view s);
std::string ascii_uppercase(std::string_view s);
bool ascii_iequals(std::string_view a, std::string_view b) noexcept;
bool ascii_icontains(std::string_view haystack, std::string_view needle) noexcept;
bool ascii_istarts_with(std::string_view s, std::string_view prefix) noexcept;

// Locale-independent numbers: always a decimal point, correctly rounded.
std::string format_fixed(double value, int decimals);
std::string format_integer(std::int64_t value);
std::string format_unsigned(std::uint64_t value);
// "0x" and eight lower-case hexadecimal digits (NTSTATUS, counter statuses).
std::string format_status_hex(std::uint32_t status);

}  // namespace mirabex::text
