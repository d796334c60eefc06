// Strict JSON (RFC 8259) for one request line. The messages follow the library's JSON reader so
// that a client sees the same kind of description whichever side refused the text.
#include "request_reader.h"

#include <string>

#include "mirabex/hal/text.h"

namespace mirabex::cli {

namespace {

// What read_value() hands back for a member that is kept. Null, booleans, containers and numbers
// such as -1 or 1.5 leave the kind at Other, which read_object() turns into an absent field.
struct Value {
    enum class Kind { Other, String, Unsigned } kind = Kind::Other;
    std::string text;
    std::uint64_t number = 0;
};

// Recursive descent over one shared position. Each read method starts with `pos_` on the first
// character of its construct and, on success, leaves it just past the last. On failure it returns
// false with `error_` set, and callers must pass that false up at once, or a later error would
// overwrite the first. `text_` is a view, so the text must outlive the reader.
class RequestReader {
public:
    explicit RequestReader(std::string_view text) : text_(text) {}

    // The text must hold exactly one value, but not necessarily an object: `[1]` is accepted and
    // gives fields with nothing set. Only this call passes `top` as true.
    Result<RequestFields, std::string> read() {
        skip_white_space();
        if (!read_value(0, nullptr, true)) return fail(error_);
        skip_white_space();
        if (!at_end()) return fail(positioned("trailing characters"));
        return fields_;
    }

private:
    bool at_end() const { return pos_ >= text_.size(); }
    // Has no bounds check: callers test at_end() first.
    char peek() const { return text_[pos_]; }

    void skip_white_space() {
        while (!at_end() && (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r')) ++pos_;
    }

    // Lines and columns count from 1, and columns count bytes. With a line feed at offset 1 and
    // the error at offset 6, the line is 2, its start is 2 and the column is 5.
    std::string positioned(std::string_view message) const {
        std::size_t line = 1, line_start = 0;
        const std::size_t end = pos_ < text_.size() ? pos_ : text_.size();
        for (std::size_t i = 0; i < end; ++i) {
            if (text_[i] == '\n') ++line, line_start = i + 1;
        }
        // At the end of the text the column is that of the last character read.
        const std::size_t column = at_end() ? end - line_start : end - line_start + 1;
        return std::string(message) + " at line " + text::format_unsigned(line) + " column " +
               text::format_unsigned(column);
    }

    // Takes the position at the moment of the call, so `pos_` must still be on the offending
    // character. The result is false so that callers can report and leave in one statement.
    bool error(std::string_view message) {
        error_ = positioned(message);
        return false;
    }

    // `depth` is the number of containers around the value. A null `out` means that the value is
    // checked in full and then dropped. White space before it must have been skipped by the
    // caller.
    bool read_value(int depth, Value* out, bool top) {
        if (at_end()) return error("EOF while parsing a value");
        switch (peek()) {
            case '{': return read_object(depth, top);
            case '[': return read_array(depth);
            case '"': {
                std::string scratch;
                std::string& target = out ? out->text : scratch;
                if (!read_string(target)) return false;
                if (out) out->kind = Value::Kind::String;
                return true;
            }
            case 't': return read_literal("true");
            case 'f': return read_literal("false");
            case 'n': return read_literal("null");
            default:
                if (peek() == '-' || (peek() >= '0' && peek() <= '9')) return read_number(out);
                return error("expected value");
        }
    }

    // Checks only the letters of the word: in `truex` the literal succeeds, and the caller refuses
    // the `x` as it looks for a separator or the end.
    bool read_literal(std::string_view word) {
        for (char expected : word) {
            if (at_end()) return error("EOF while parsing a value");
            if (peek() != expected) return error("expected ident");
            ++pos_;
        }
        return true;
    }

    static bool is_digit(char c) { return c >= '0' && c <= '9'; }

    bool read_number(Value* out) {
        const bool negative = peek() == '-';
        if (negative) ++pos_;
        if (at_end()) return error("EOF while parsing a value");
        bool fits = true;
        std::uint64_t value = 0;
        // A leading zero ends the integer part, so `012` leaves `12` behind for the caller to
        // refuse.
        if (peek() == '0') {
            ++pos_;
        } else if (is_digit(peek())) {
            while (!at_end() && is_digit(peek())) {
                const auto digit = static_cast<std::uint64_t>(peek() - '0');
                // Tested before multiplying, since the product would wrap unnoticed. With value
                // 1844674407370955161, a next digit of 5 gives exactly UINT64_MAX and fits, while
                // a 6 does not. The remaining digits are still read, because a number too large is
                // valid JSON all the same.
                if (value > (UINT64_MAX - digit) / 10) fits = false;
                value = value * 10 + digit;
                ++pos_;
            }
        } else {
            return error("invalid number");
        }
        bool integral = true;
        if (!at_end() && peek() == '.') {
            ++pos_;
            // The grammar wants a digit after the point: `1.` is refused.
            if (at_end() || !is_digit(peek())) return error("invalid number");
            while (!at_end() && is_digit(peek())) ++pos_;
            integral = false;
        }
        if (!at_end() && (peek() == 'e' || peek() == 'E')) {
            ++pos_;
            if (!at_end() && (peek() == '+' || peek() == '-')) ++pos_;
            if (at_end() || !is_digit(peek())) return error("invalid number");
            while (!at_end() && is_digit(peek())) ++pos_;
            integral = false;
        }
        // -0, fractions, exponents and integers beyond 64 bits are no unsigned integer.
        if (out && integral && !negative && fits) {
            out->kind = Value::Kind::Unsigned;
            out->number = value;
        }
        return true;
    }

    static int hex_digit(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }

    // Expects `pos_` just after the `u` and takes exactly four digits of either case: `00e9` gives
    // 0xE9. On a bad digit the position stays there, so that the message points at it.
    bool read_hex4(char32_t& unit) {
        unit = 0;
        for (int i = 0; i < 4; ++i) {
            if (at_end()) return error("EOF while parsing a string");
            const int digit = hex_digit(peek());
            if (digit < 0) return error("invalid escape");
            unit = unit * 16 + static_cast<char32_t>(digit);
            ++pos_;
        }
        return true;
    }

    // Appends to `out` without clearing it, so a caller that reuses a string must empty it first.
    bool read_string(std::string& out) {
        ++pos_;  // opening quote
        for (;;) {
            if (at_end()) return error("EOF while parsing a string");
            const char c = peek();
            if (c == '"') {
                ++pos_;
                return true;
            }
            if (static_cast<unsigned char>(c) < 0x20) {
                return error("control character (\\u0000-\\u001F) found while parsing a string");
            }
            if (c != '\\') {
                out += c;  // the bytes were checked as UTF-8 before reading
                ++pos_;
                continue;
            }
            ++pos_;
            if (at_end()) return error("EOF while parsing a string");
            const char escape = peek();
            // Steps past the escape letter now, so that read_hex4() finds its first digit; the
            // default case steps back to report the letter itself.
            ++pos_;
            switch (escape) {
                case '"': out += '"'; break;
                case '\\': out += '\\'; break;
                case '/': out += '/'; break;
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                case 'u': {
                    char32_t unit = 0;
                    if (!read_hex4(unit)) return false;
                    if (unit >= 0xDC00 && unit <= 0xDFFF) return error("lone trailing surrogate in hex escape");
                    if (unit >= 0xD800 && unit <= 0xDBFF) {
                        // Both characters of the second escape are checked before either is
                        // consumed: a leading surrogate means nothing without the trailing one
                        // right behind it.
                        if (pos_ + 1 >= text_.size() || text_[pos_] != '\\' || text_[pos_ + 1] != 'u') {
                            return error("lone leading surrogate in hex escape");
                        }
                        pos_ += 2;
                        char32_t low = 0;
                        if (!read_hex4(low)) return false;
                        if (low < 0xDC00 || low > 0xDFFF) return error("lone leading surrogate in hex escape");
                        unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                    }
                    // The tests above leave no surrogate here, so the value is a code point that
                    // UTF-8 can encode.
                    text::append_utf8(out, unit);
                    break;
                }
                default:
                    --pos_;
                    return error("invalid escape");
            }
        }
    }

    // Bounds the recursion between read_value() and the two container readers, which deep nesting
    // could otherwise drive until the stack runs out. The outermost container has depth 0, so
    // exactly kRequestDepthLimit levels are accepted. The white space is skipped so that the
    // callers can test for an empty container at once.
    bool enter(int depth) {
        if (depth + 1 > kRequestDepthLimit) return error("recursion limit exceeded");
        ++pos_;
        skip_white_space();
        return true;
    }

    bool read_object(int depth, bool top) {
        if (!enter(depth)) return false;
        if (!at_end() && peek() == '}') {
            ++pos_;
            return true;
        }
        std::string key;
        for (;;) {
            if (at_end()) return error("EOF while parsing an object");
            if (peek() != '"') return error("key must be a string");
            // One buffer serves all the keys; without this, the second key would be appended to
            // the first.
            key.clear();
            if (!read_string(key)) return false;
            skip_white_space();
            if (at_end()) return error("EOF while parsing an object");
            if (peek() != ':') return error("expected `:`");
            ++pos_;
            skip_white_space();
            // Only the top level's `op` and `level` are kept; a later occurrence wins.
            const bool wanted = top && (key == "op" || key == "level");
            Value value;
            // `top` is false from here down, so in {"x":{"op":"a"}} the inner `op` is checked but
            // not kept.
            if (!read_value(depth + 1, wanted ? &value : nullptr, false)) return false;
            if (wanted && key == "op") {
                // A wrong type clears the field instead of failing, even after a good value:
                // {"level":1,"level":"x"} ends with no level.
                fields_.op = value.kind == Value::Kind::String ? std::optional(std::move(value.text)) : std::nullopt;
            } else if (wanted) {
                fields_.level = value.kind == Value::Kind::Unsigned ? std::optional(value.number) : std::nullopt;
            }
            skip_white_space();
            if (at_end()) return error("EOF while parsing an object");
            if (peek() == '}') {
                ++pos_;
                return true;
            }
            if (peek() != ',') return error("expected `,` or `}`");
            ++pos_;
            skip_white_space();
            // Needed for its message: the loop would refuse the brace anyway, but as a key that is
            // no string.
            if (!at_end() && peek() == '}') return error("trailing comma");
        }
    }

    // Elements are checked and dropped. The loop needs no end test at its head, as read_value()
    // reports a text that stops there.
    bool read_array(int depth) {
        if (!enter(depth)) return false;
        if (!at_end() && peek() == ']') {
            ++pos_;
            return true;
        }
        for (;;) {
            if (!read_value(depth + 1, nullptr, false)) return false;
            skip_white_space();
            if (at_end()) return error("EOF while parsing a list");
            if (peek() == ']') {
                ++pos_;
                return true;
            }
            if (peek() != ',') return error("expected `,` or `]`");
            ++pos_;
            skip_white_space();
            if (!at_end() && peek() == ']') return error("trailing comma");
        }
    }

    std::string_view text_;
    std::size_t pos_ = 0;
    std::string error_;
    RequestFields fields_;
};

}  // namespace

Result<RequestFields, std::string> read_request_fields(std::string_view text) { return RequestReader(text).read(); }

}  // namespace mirabex::cli
