#include "core/live/path_text.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <iterator>

#include <fmt/format.h>

namespace mirabex::ui {

namespace {

// The tenths of a value of 0 to 2^32 (sign bit clear), rounded half to even on the exact value.
// A double is m x 2^-s with a 53-bit m, so ten times it, m x 10 x 2^-s, is exact in 64 bits and
// the bits shifted out tell exactly whether it lies below, on or above the half.
std::uint64_t rounded_tenths(double value) noexcept {
    const auto bits = std::bit_cast<std::uint64_t>(value);
    const int biased_exponent = static_cast<int>(bits >> 52);
    if (biased_exponent == 0) return 0;  // zero or subnormal
    const std::uint64_t mantissa = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
    const int shift = 1075 - biased_exponent;  // value = mantissa x 2^-shift, shift > 20 here
    const std::uint64_t product = mantissa * 10;  // below 2^57
    if (shift > 57) return 0;  // ten times the value is below one half
    const std::uint64_t whole = product >> shift;
    const std::uint64_t rest = product & ((std::uint64_t{1} << shift) - 1);
    const std::uint64_t half = std::uint64_t{1} << (shift - 1);
    return whole + ((rest > half || (rest == half && (whole & 1) != 0)) ? 1 : 0);
}

// Writes `value` with one decimal just before `start` (12 characters at most) and moves `start`
// to its first character; false, writing nothing, for what takes the general road.
bool write_one_decimal(char*& start, double value) {
    // Negative values (and negative zero), NaN, infinities and large values take the general road.
    if (std::signbit(value) || !(value < 4294967296.0)) return false;
    const std::uint64_t tenths = rounded_tenths(value);
    char* p = start;
    *--p = static_cast<char>('0' + tenths % 10);
    *--p = '.';
    std::uint64_t whole = tenths / 10;
    do {
        *--p = static_cast<char>('0' + whole % 10);
        whole /= 10;
    } while (whole != 0);
    start = p;
    return true;
}

}  // namespace

void append_one_decimal(std::string& text, double value) {
    char digits[24];
    char* start = digits + sizeof digits;
    if (!write_one_decimal(start, value)) {
        fmt::format_to(std::back_inserter(text), "{:.1f}", value);
        return;
    }
    text.append(start, digits + sizeof digits);
}

void append_path_point(std::string& text, bool continues, double x, double y) {
    // Written backwards into one buffer and appended at once: a page writes a few thousand
    // points a second.
    char point[48];
    char* const end = point + sizeof point;
    char* start = end;
    if (write_one_decimal(start, y)) {
        *--start = ' ';
        if (write_one_decimal(start, x)) {
            *--start = ' ';
            *--start = continues ? 'L' : 'M';
            if (!text.empty()) *--start = ' ';
            text.append(start, end);
            return;
        }
    }
    // A coordinate for the general road: the same text, piece by piece.
    if (!text.empty()) text.push_back(' ');
    text.push_back(continues ? 'L' : 'M');
    text.push_back(' ');
    append_one_decimal(text, x);
    text.push_back(' ');
    append_one_decimal(text, y);
}

}  // namespace mirabex::ui
