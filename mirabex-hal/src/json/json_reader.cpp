// The tokenizer behind the record readers: strings, numbers, literals, skipping and messages.
#include "mirabex/hal/json_reader.h"

#include <array>
#include <charconv>
#include <limits>
#include <system_error>

#include <fmt/format.h>

#include "mirabex/hal/text.h"

namespace mirabex::hal::json {
namespace {

// Bytes that stand for themselves inside a string: printable ASCII but the quote and backslash.
constexpr std::array<bool, 256> plain_string_bytes = [] {
    std::array<bool, 256> table{};
    // 0x7F stays plain, as JSON bars only control characters below 0x20. Bytes from 0x80 up stay
    // false, which sends them to the UTF-8 check in scan_string.
    for (int c = 0x20; c < 0x80; ++c) table[c] = c != '"' && c != '\\';
    return table;
}();

// Takes an int so that -1, the mark for the end of the text, is simply not a digit.
bool is_digit(int c) noexcept { return c >= '0' && c <= '9'; }

int hex_value(char c) noexcept {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A text as it appears in a message: quoted, with quotes, backslashes and control characters
// escaped so that outside data can never break a message over several lines.
std::string quoted(std::string_view s) {
    std::string out;
    out.reserve(s.size() + 2);
    out.push_back('"');
    for (const char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20 || c == 0x7F) {
                    out += fmt::format("\\u{:04x}", c);
                } else {
                    out.push_back(ch);
                }
        }
    }
    out.push_back('"');
    return out;
}

}  // namespace

// Keeps the first error only, so failures reported while callers unwind cannot hide the cause. The
// result is false in either case, which lets callers return it directly.
bool Reader::fail_at(std::size_t offset, std::string message) {
    if (!failed_) {
        failed_ = true;
        error_offset_ = offset;
        error_ = std::move(message);
    }
    return false;
}

std::string Reader::error_message() const {
    const std::size_t end = std::min(error_offset_, text_.size());
    std::size_t line = 1;
    std::size_t line_start = 0;
    for (std::size_t i = 0; i < end; ++i) {
        if (text_[i] == '\n') {
            ++line;
            line_start = i + 1;
        }
    }
    std::size_t column = 1;
    for (std::size_t i = line_start; i < end; ++i) {
        // Continuation bytes have the form 10xxxxxx and add no column.
        if ((static_cast<unsigned char>(text_[i]) & 0xC0) != 0x80) ++column;
    }
    return fmt::format("{} at line {} column {}", error_, line, column);
}

// Exactly depth_limit_ levels pass and the next one fails. skip_value keeps its own stack and does
// not count here.
bool Reader::enter() {
    if (++depth_ > depth_limit_) return fail("recursion limit exceeded");
    return true;
}

// To be called after the outermost value: anything but the end of the text is an error. An earlier
// failure still gives false, even if a caller ignored it.
bool Reader::finish() {
    if (failed_) return false;
    if (peek() != -1) return fail("trailing characters");
    return true;
}

// Matches byte by byte and leaves pos_ on the first byte that differs. What follows the word is
// not examined: "nullx" passes here and leaves the x for the caller's next check.
bool Reader::lex_literal(std::string_view word) {
    for (const char expected : word) {
        if (pos_ == text_.size()) return fail("EOF while parsing a value");
        if (text_[pos_] != expected) return fail("expected ident");
        ++pos_;
    }
    return true;
}

// False has two meanings: the value is not null and nothing was consumed, or it began with n and
// was misspelt, which records an error.
bool Reader::take_null() {
    if (peek() != 'n') return false;
    return lex_literal("null");
}

// Reads one number at pos_ and sorts it into three forms: Unsigned and Negative hold a magnitude
// without its sign, Float holds a double. A fraction or an exponent makes it a Float even when the
// value is whole, so 1.0 and 1e2 are not integers to the readers below.
bool Reader::lex_number(Number& number) {
    const std::size_t size = text_.size();
    // Past the end this gives -1, which matches no test below, so looking ahead needs no bounds
    // check.
    const auto at = [&](std::size_t i) { return i < size ? static_cast<unsigned char>(text_[i]) : -1; };
    number.start = pos_;
    bool negative = false;
    if (at(pos_) == '-') {
        negative = true;
        ++pos_;
    }
    // Integer part, accumulated while it fits in 64 bits.
    bool fits = true;
    std::uint64_t magnitude = 0;
    const std::size_t int_start = pos_;
    if (at(pos_) == '0') {
        ++pos_;
        // JSON allows no leading zero, so 01 is an error rather than 1.
        if (is_digit(at(pos_))) return fail("invalid number");
    } else if (is_digit(at(pos_))) {
        while (is_digit(at(pos_))) {
            const auto digit = static_cast<std::uint64_t>(at(pos_) - '0');
            // Tests before multiplying, so nothing wraps: 18446744073709551615 still fits, while a
            // last digit of 6 does not. Further digits are consumed all the same, and the number
            // becomes a Float.
            if (magnitude > (UINT64_MAX - digit) / 10) fits = false;
            if (fits) magnitude = magnitude * 10 + digit;
            ++pos_;
        }
    } else {
        return fail("invalid number");
    }
    const std::size_t int_digits = pos_ - int_start;
    bool is_float = false;
    std::size_t leading_fraction_zeros = 0;
    bool fraction_nonzero = false;
    if (at(pos_) == '.') {
        ++pos_;
        if (!is_digit(at(pos_))) return fail("invalid number");
        while (is_digit(at(pos_))) {
            if (!fraction_nonzero) {
                if (at(pos_) == '0') {
                    ++leading_fraction_zeros;
                } else {
                    fraction_nonzero = true;
                }
            }
            ++pos_;
        }
        is_float = true;
    }
    std::int64_t exponent = 0;
    if (at(pos_) == 'e' || at(pos_) == 'E') {
        ++pos_;
        bool exponent_negative = false;
        if (at(pos_) == '+' || at(pos_) == '-') {
            exponent_negative = at(pos_) == '-';
            ++pos_;
        }
        if (!is_digit(at(pos_))) return fail("invalid number");
        while (is_digit(at(pos_))) {
            // The exponent stops growing after at most ten digits, which keeps the sums with digit
            // counts below far from overflow; such a value is out of range for a double anyway.
            if (exponent < 1'000'000'000) exponent = exponent * 10 + (at(pos_) - '0');
            ++pos_;
        }
        if (exponent_negative) exponent = -exponent;
        is_float = true;
    }

    // Integers that fit keep their exact value and never pass through a double.
    if (!is_float && fits) {
        if (!negative) {
            number.form = Number::Form::Unsigned;
            number.magnitude = magnitude;
            return true;
        }
        // -0 has no integer form; below -2^63 the value is only representable as a float.
        if (magnitude != 0 && magnitude <= (std::uint64_t{1} << 63)) {
            number.form = Number::Form::Negative;
            number.magnitude = magnitude;
            return true;
        }
    }
    number.form = Number::Form::Float;
    const char* first = text_.data() + number.start;
    const char* last = text_.data() + pos_;
    // Converts the original characters, sign included, rather than the pieces gathered above, so
    // rounding happens once.
    const auto [end, ec] = std::from_chars(first, last, number.real, std::chars_format::general);
    // from_chars gives the same code for too large and too small and leaves the output unset, so
    // the two are told apart by hand.
    if (ec == std::errc::result_out_of_range) {
        // Decimal exponent of the leading significant digit tells an underflow from an overflow.
        const bool int_nonzero = int_digits > 1 || text_[int_start] != '0';
        std::int64_t scale = 0;
        if (int_nonzero) {
            // 1e400 has one integer digit, so the scale is 1 - 1 + 400 = 400, an overflow.
            scale = static_cast<std::int64_t>(int_digits) - 1 + exponent;
        } else if (fraction_nonzero) {
            // 0.001e-400 has two leading zeros, so the scale is -2 - 1 - 400 = -403, an underflow.
            scale = -static_cast<std::int64_t>(leading_fraction_zeros) - 1 + exponent;
        } else {
            scale = -1;  // all digits zero
        }
        // Too large is an error; too small becomes a zero that keeps its sign.
        if (scale >= 0) return fail_at(number.start, "number out of range");
        number.real = negative ? -0.0 : 0.0;
    } else if (ec != std::errc{} || end != last) {
        return fail_at(number.start, "invalid number");
    }
    return true;
}

std::string Reader::describe(const Number& number) {
    switch (number.form) {
        case Number::Form::Unsigned: return fmt::format("integer `{}`", number.magnitude);
        case Number::Form::Negative: return fmt::format("integer `-{}`", number.magnitude);
        case Number::Form::Float: break;
    }
    std::array<char, 64> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), number.real);
    std::string digits(buffer.data(), result.ptr);
    // The shortest form of 3.0 is "3", which would read as an integer in a type error, so ".0" is
    // added. A text such as "1e+20" already shows what it is.
    if (digits.find_first_not_of("-0123456789") == std::string::npos) digits += ".0";
    return fmt::format("floating point `{}`", digits);
}

bool Reader::scan_unicode_escape(std::string& out) {
    // At the 'u' of "\uXXXX"; a high surrogate must be followed by an escaped low one.
    const auto read_hex4 = [&](std::uint32_t& unit) {
        ++pos_;  // 'u'
        unit = 0;
        for (int i = 0; i < 4; ++i) {
            if (pos_ == text_.size()) return fail("EOF while parsing a string");
            const int v = hex_value(text_[pos_]);
            if (v < 0) return fail("invalid escape");
            unit = unit * 16 + static_cast<std::uint32_t>(v);
            ++pos_;
        }
        return true;
    };
    // The backslash's offset, so that surrogate errors point to the start of the escape.
    const std::size_t escape_start = pos_ - 1;
    std::uint32_t unit = 0;
    if (!read_hex4(unit)) return false;
    char32_t code_point = unit;
    if (unit >= 0xDC00 && unit <= 0xDFFF) return fail_at(escape_start, "invalid unicode code point");
    if (unit >= 0xD800 && unit <= 0xDBFF) {
        if (pos_ == text_.size()) return fail("EOF while parsing a string");
        if (text_[pos_] != '\\') return fail_at(escape_start, "invalid unicode code point");
        if (pos_ + 1 == text_.size()) return fail_at(pos_ + 1, "EOF while parsing a string");
        if (text_[pos_ + 1] != 'u') return fail_at(escape_start, "invalid unicode code point");
        // Leaves pos_ on the second 'u', where read_hex4 expects to start.
        ++pos_;  // '\'
        std::uint32_t low = 0;
        if (!read_hex4(low)) return false;
        if (low < 0xDC00 || low > 0xDFFF) return fail_at(escape_start, "invalid unicode code point");
        code_point = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
    }
    text::append_utf8(out, code_point);
    return true;
}

bool Reader::scan_escape(std::string& out) {
    // At the backslash.
    ++pos_;
    if (pos_ == text_.size()) return fail("EOF while parsing a string");
    switch (text_[pos_]) {
        case '"': out.push_back('"'); break;
        case '\\': out.push_back('\\'); break;
        case '/': out.push_back('/'); break;
        case 'b': out.push_back('\b'); break;
        case 'f': out.push_back('\f'); break;
        case 'n': out.push_back('\n'); break;
        case 'r': out.push_back('\r'); break;
        case 't': out.push_back('\t'); break;
        // This call moves pos_ past the escape itself, so it must not reach the shared step below.
        case 'u': return scan_unicode_escape(out);
        default: return fail("invalid escape");
    }
    ++pos_;
    return true;
}

// Needs pos_ on the opening quote and leaves it after the closing one. Plain runs are appended in
// one piece, escapes and multi-byte characters one at a time. With a null out the same checks run
// but no text is kept, which is how skip_value uses it.
bool Reader::scan_string(std::string* out) {
    const std::size_t size = text_.size();
    std::string discard;
    ++pos_;  // opening quote
    for (;;) {
        const std::size_t run = pos_;
        while (pos_ < size && plain_string_bytes[static_cast<unsigned char>(text_[pos_])]) ++pos_;
        if (out) out->append(text_.data() + run, pos_ - run);
        if (pos_ == size) return fail("EOF while parsing a string");
        const auto c = static_cast<unsigned char>(text_[pos_]);
        if (c == '"') {
            ++pos_;
            return true;
        }
        if (c == '\\') {
            // Escapes are decoded even when skipping, because decoding is what validates them.
            std::string& sink = out ? *out : discard;
            if (!scan_escape(sink)) return false;
            if (!out) discard.clear();
        } else if (c < 0x20) {
            return fail("control character in string");
        } else {
            // Only bytes from 0x80 up get here; a length of 0 marks a malformed sequence.
            const std::size_t length = text::utf8_sequence_length(text_, pos_);
            if (length == 0) return fail("invalid unicode code point");
            if (out) out->append(text_.data() + pos_, length);
            pos_ += length;
        }
    }
}

// A value of the wrong type leaves out as it was, but a string that breaks off leaves its first
// part there.
bool Reader::read_string(std::string& out) {
    if (peek() != '"') return fail_wrong_type("a string");
    out.clear();
    return scan_string(&out);
}

// Called after an item. True with more unset means the closing bracket is next and still unread;
// true with more set means the comma was consumed and another item must follow. False is an error.
bool Reader::next_item(char close, bool& more) {
    const bool list = close == ']';
    more = false;
    const int c = peek();
    if (c == close) return true;
    if (c == -1) return fail(list ? "EOF while parsing a list" : "EOF while parsing an object");
    if (c != ',') return fail(list ? "expected `,` or `]`" : "expected `,` or `}`");
    take();
    if (peek() == close) return fail("trailing comma");
    more = true;
    return true;
}

// Needs pos_ on the opening quote, which it does not check. The view points into the text or into
// key_buffer_, and the next escaped key overwrites that buffer, so use or copy the key before
// reading another.
bool Reader::read_key(std::string_view& key) {
    // Keys are nearly always plain: hand out a view of the text and decode only when escaped.
    const std::size_t start = pos_;
    std::size_t i = pos_ + 1;
    while (i < text_.size() && plain_string_bytes[static_cast<unsigned char>(text_[i])]) ++i;
    if (i < text_.size() && text_[i] == '"') {
        key = text_.substr(start + 1, i - start - 1);
        pos_ = i + 1;
        return true;
    }
    // pos_ has not moved yet, so the full scan starts again at the quote. It also reports the
    // errors of keys the quick scan gave up on.
    key_buffer_.clear();
    if (!scan_string(&key_buffer_)) return false;
    key = key_buffer_;
    return true;
}

// out is set before the word is checked, so it means something only when the result is true.
bool Reader::read_bool(bool& out) {
    const int c = peek();
    if (c == 't') {
        out = true;
        return lex_literal("true");
    }
    if (c == 'f') {
        out = false;
        return lex_literal("false");
    }
    return fail_wrong_type("a boolean");
}

// max is the largest value accepted and kind names the type in messages. With a max of 255, 256
// and -1 are invalid values, while 1.0 is an invalid type. out changes only on success.
bool Reader::read_unsigned_any(std::uint64_t& out, std::uint64_t max, std::string_view kind) {
    const int c = peek();
    if (c != '-' && !is_digit(c)) return fail_wrong_type(kind);
    Number number;
    if (!lex_number(number)) return false;
    if (number.form == Number::Form::Float) {
        return fail_at(number.start, fmt::format("invalid type: {}, expected {}", describe(number), kind));
    }
    if (number.form == Number::Form::Negative || number.magnitude > max) {
        return fail_at(number.start, fmt::format("invalid value: {}, expected {}", describe(number), kind));
    }
    out = number.magnitude;
    return true;
}

bool Reader::read_i32(std::int32_t& out) {
    const int c = peek();
    if (c != '-' && !is_digit(c)) return fail_wrong_type("i32");
    Number number;
    if (!lex_number(number)) return false;
    if (number.form == Number::Form::Float) {
        return fail_at(number.start, fmt::format("invalid type: {}, expected i32", describe(number)));
    }
    const bool negative = number.form == Number::Form::Negative;
    // The negative side reaches one further: -2147483648 is accepted, 2147483648 is not.
    const std::uint64_t limit = negative ? std::uint64_t{1} << 31 : (std::uint64_t{1} << 31) - 1;
    if (number.magnitude > limit) {
        return fail_at(number.start, fmt::format("invalid value: {}, expected i32", describe(number)));
    }
    // Negating in 64 bits leaves room for a magnitude of 2^31, which has no positive 32-bit form.
    out = negative ? static_cast<std::int32_t>(-static_cast<std::int64_t>(number.magnitude))
                   : static_cast<std::int32_t>(number.magnitude);
    return true;
}

// Takes all three forms. Integers beyond 2^53 may be rounded to a nearby double; -0 arrives as a
// Float and keeps its sign.
bool Reader::read_f64(double& out) {
    const int c = peek();
    if (c != '-' && !is_digit(c)) return fail_wrong_type("f64");
    Number number;
    if (!lex_number(number)) return false;
    switch (number.form) {
        case Number::Form::Unsigned: out = static_cast<double>(number.magnitude); break;
        case Number::Form::Negative: out = -static_cast<double>(number.magnitude); break;
        case Number::Form::Float: out = number.real; break;
    }
    return true;
}

// Reads the offending value so the message can name it, then reports at the value's start. If the
// value is itself malformed, that error is reported instead. Lists and objects are named by their
// first byte without being read.
bool Reader::fail_wrong_type(std::string_view expected) {
    const int c = peek();
    const std::size_t start = pos_;
    std::string found;
    switch (c) {
        case -1: return fail("EOF while parsing a value");
        case 'n':
            if (!lex_literal("null")) return false;
            found = "null";
            break;
        case 't':
            if (!lex_literal("true")) return false;
            found = "boolean `true`";
            break;
        case 'f':
            if (!lex_literal("false")) return false;
            found = "boolean `false`";
            break;
        case '"': {
            std::string value;
            if (!scan_string(&value)) return false;
            found = "string " + quoted(value);
            break;
        }
        case '[': found = "sequence"; break;
        case '{': found = "map"; break;
        default: {
            if (c != '-' && !is_digit(c)) return fail("expected value");
            Number number;
            if (!lex_number(number)) return false;
            found = describe(number);
        }
    }
    return fail_at(start, fmt::format("invalid type: {}, expected {}", found, expected));
}

// Checks the syntax of one complete value and keeps none of it, so malformed content fails even
// where the value is not wanted. On success pos_ is just after the value.
bool Reader::skip_value() {
    // Containers are tracked on an explicit stack, so the depth of a skipped value is bounded
    // only by the length of the text.
    std::string open;
    // Set when the next token must be a key: after the opening brace of an object with members,
    // and after a comma inside one.
    bool want_key = false;
    for (;;) {
        if (want_key) {
            const int c = peek();
            if (c == -1) return fail("EOF while parsing an object");
            if (c != '"') return fail("key must be a string");
            if (!scan_string(nullptr)) return false;
            const int colon = peek();
            if (colon == -1) return fail("EOF while parsing an object");
            if (colon != ':') return fail("expected `:`");
            take();
            want_key = false;
        }
        const int c = peek();
        switch (c) {
            case -1:
                return fail(open.empty() || open.back() == '{' ? "EOF while parsing a value" : "EOF while parsing a list");
            case '{':
                take();
                // An empty container is already a complete value and goes on to the closing loop;
                // any other is pushed and its first item read.
                if (peek() == '}') {
                    take();
                    break;
                }
                open.push_back('{');
                want_key = true;
                continue;
            case '[':
                take();
                if (peek() == ']') {
                    take();
                    break;
                }
                open.push_back('[');
                continue;
            case '"':
                if (!scan_string(nullptr)) return false;
                break;
            case 't':
                if (!lex_literal("true")) return false;
                break;
            case 'f':
                if (!lex_literal("false")) return false;
                break;
            case 'n':
                if (!lex_literal("null")) return false;
                break;
            default: {
                if (c != '-' && !is_digit(c)) return fail("expected value");
                Number number;
                if (!lex_number(number)) return false;
            }
        }
        // After a complete value: close every container that ends here.
        for (;;) {
            // For [{"a":1}] the stack grows to "[{"; after the 1, the brace and the bracket each
            // pop one level, and the empty stack ends the call. Returning before another peek
            // leaves what follows to the caller.
            if (open.empty()) return true;
            const int next = peek();
            const bool in_object = open.back() == '{';
            const char close = in_object ? '}' : ']';
            if (next == close) {
                take();
                open.pop_back();
                continue;
            }
            if (next == ',') {
                take();
                // Checked here so that the message names the comma; the next round would only
                // complain of a missing key or value.
                if (peek() == close) return fail("trailing comma");
                want_key = in_object;
                break;
            }
            if (next == -1) return fail(in_object ? "EOF while parsing an object" : "EOF while parsing a list");
            return fail(in_object ? "expected `,` or `}`" : "expected `,` or `]`");
        }
    }
}

}  // namespace mirabex::hal::json
