// Strict TOML record reading: value descriptions, scalar fields, enumerations, fault rendering.
#include "records/toml_record.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

#include <fmt/format.h>

#include "mirabex/hal/text.h"

namespace mirabex::hal::toml_record {

namespace {

void append_escaped(std::string& out, std::string_view s) {
    for (const char c : s) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case '\0': out += "\\0"; break;
            default:
                // Without the cast, UTF-8 bytes from 0x80 up would be negative where char is
                // signed and be escaped one by one; with it they pass through whole.
                if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
                    out += fmt::format("\\u{{{:x}}}", static_cast<unsigned char>(c));
                } else {
                    out += c;
                }
        }
    }
}

// Shortest text that reads back as the same double. The buffer is far longer than any such text,
// so the conversion cannot run out of room.
std::string format_float(double value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string out(buffer, result.ptr);
    // Whole numbers come out as bare digits, so 3 becomes "3.0" and cannot be mistaken for an
    // integer; "1e+300" already shows its kind and stays.
    if (out.find_first_of(".e") == std::string::npos) out += ".0";
    return out;
}

std::string_view kind_word(const toml::node& node) {
    switch (node.type()) {
        case toml::node_type::string: return "string";
        case toml::node_type::integer: return "integer";
        case toml::node_type::floating_point: return "float";
        case toml::node_type::boolean: return "boolean";
        case toml::node_type::table: return "table";
        case toml::node_type::array: return "array";
        case toml::node_type::date: return "date";
        case toml::node_type::time: return "time";
        case toml::node_type::date_time: return "datetime";
        default: return "none";
    }
}

}  // namespace

// Keeps only where the region begins; render_fault later turns that position into the line, column
// and caret.
Failure<Fault> fault(const toml::source_region& where, std::string message) {
    return fail(Fault{std::move(message), where.begin});
}

bool is_date_or_time(const toml::node& node) noexcept {
    const auto type = node.type();
    return type == toml::node_type::date || type == toml::node_type::time || type == toml::node_type::date_time;
}

// Strings are restored before escaping, because the node holds the shielded text and the message
// must show the file's own characters.
std::string describe_found(const toml::node& node) {
    switch (node.type()) {
        case toml::node_type::string: {
            std::string out = "string \"";
            append_escaped(out, restore(node.as_string()->get()));
            out += '"';
            return out;
        }
        case toml::node_type::integer: return fmt::format("integer `{}`", node.as_integer()->get());
        case toml::node_type::floating_point:
            return fmt::format("floating point `{}`", format_float(node.as_floating_point()->get()));
        case toml::node_type::boolean: return fmt::format("boolean `{}`", node.as_boolean()->get());
        case toml::node_type::array: return "sequence";
        default: return "map";
    }
}

// For a value of the wrong kind; invalid_value is for the right kind out of range, such as 300
// read as a u8.
Failure<Fault> invalid_type(const toml::node& node, std::string_view expected) {
    return fault(node.source(), fmt::format("invalid type: {}, expected {}", describe_found(node), expected));
}

Failure<Fault> invalid_value(const toml::node& node, std::string_view expected) {
    return fault(node.source(), fmt::format("invalid value: {}, expected {}", describe_found(node), expected));
}

std::string expected_names(std::span<const std::string_view> names) {
    if (names.empty()) return "nothing";
    if (names.size() == 1) return fmt::format("`{}`", names[0]);
    if (names.size() == 2) return fmt::format("`{}` or `{}`", names[0], names[1]);
    std::string out = "one of ";
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i != 0) out += ", ";
        out += fmt::format("`{}`", names[i]);
    }
    return out;
}

// The key comes from the shielded text and needs restoring; the field names come from the caller
// and are used as they are.
Failure<Fault> unknown_field(const toml::key& key, std::span<const std::string_view> fields) {
    return fault(key.source(), fmt::format("unknown field `{}`, expected {}", restore(key.str()), expected_names(fields)));
}

// The place is passed apart from the name because read_unit_enum finds the name either in a string
// value or in a table key.
Failure<Fault> unknown_variant(const toml::source_region& where, std::string_view name,
                               std::span<const std::string_view> variants) {
    return fault(where, fmt::format("unknown variant `{}`, expected {}", restore(name), expected_names(variants)));
}

std::string element_count(std::size_t count) {
    return fmt::format("{} element{}", count, count == 1 ? "" : "s");
}

// Text must leave the document through here or through restore: the node's own string may still
// hold shielded code points.
Read<std::string> read_string(const toml::node& node) {
    if (const auto* s = node.as_string()) return restore(s->get());
    return invalid_type(node, "a string");
}

namespace {

// TOML integers are signed 64-bit, so a narrower unsigned target needs a range check: for u8, 255
// passes while 256 and -1 are an invalid value, not an invalid type.
template <class Int>
Read<Int> read_unsigned(const toml::node& node, std::string_view expected) {
    const auto* integer = node.as_integer();
    if (integer == nullptr) return invalid_type(node, expected);
    const std::int64_t value = integer->get();
    // The sign is tested first: cast to unsigned, -1 would turn into a huge positive number.
    if (value < 0 || static_cast<std::uint64_t>(value) > std::numeric_limits<Int>::max()) {
        return invalid_value(node, expected);
    }
    return static_cast<Int>(value);
}

}  // namespace

Read<std::uint32_t> read_u32(const toml::node& node) { return read_unsigned<std::uint32_t>(node, "u32"); }
Read<std::uint8_t> read_u8(const toml::node& node) { return read_unsigned<std::uint8_t>(node, "u8"); }

Read<std::int64_t> read_i64(const toml::node& node) {
    // The reader refuses integers beyond 64 bits at parse time, so every integer fits.
    if (const auto* integer = node.as_integer()) return integer->get();
    return invalid_type(node, "i64");
}

// Stops at the first element that is not a string; the fault points at that element, not at the
// list.
Read<std::vector<std::string>> read_string_list(const toml::node& node) {
    return read_list<std::string>(node, [](const toml::node& element) { return read_string(element); });
}

// With names {"slow", "fast"}, both the string "fast" and the table { fast = {} } give 1. Names
// are compared with the shielded text, which is the same as the file's text for ASCII names.
Read<std::size_t> read_unit_enum(const toml::node& node, std::span<const std::string_view> names) {
    const auto index_of = [&](std::string_view name) -> std::size_t {
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (names[i] == name) return i;
        }
        // One past the last index stands for "not found"; both callers below compare against it
        // before using the result.
        return names.size();
    };
    if (const auto* s = node.as_string()) {
        const std::size_t index = index_of(s->get());
        if (index == names.size()) return unknown_variant(node.source(), s->get(), names);
        return index;
    }
    if (const toml::table* table = node.as_table()) {
        if (table->size() != 1) {
            return fault(node.source(), fmt::format("wanted exactly 1 element, found {}", element_count(table->size())));
        }
        // The table has exactly one entry here and every path in the body returns, so this loop
        // never goes round twice.
        for (auto&& [key, value] : *table) {
            const std::size_t index = index_of(key.str());
            if (index == names.size()) return unknown_variant(key.source(), key.str(), names);
            if (const toml::table* inner = value.as_table()) {
                if (!inner->empty()) return fault(value.source(), "expected empty table");
            } else if (const toml::array* inner_array = value.as_array()) {
                if (!inner_array->empty()) return fault(value.source(), "expected empty array");
            } else {
                return fault(value.source(), fmt::format("expected table, found {}", kind_word(value)));
            }
            return index;
        }
    }
    // Reached by the kinds that are neither string nor table, such as integers and arrays.
    return fault(node.source(), "wanted string or table");
}

namespace {

// Length of the UTF-8 sequence starting at `pos`, 1 for a byte that starts none.
std::size_t sequence_length(std::string_view text, std::size_t pos) {
    // `pos` must be inside the text. A result of 1 means either an ASCII byte or a byte that
    // begins no valid sequence, so callers can always move forward by the result.
    const auto lead = static_cast<unsigned char>(text[pos]);
    // The lead byte only suggests a length: 0xC3 suggests 2, and the next line confirms that the
    // bytes are there and valid.
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    if (pos + length > text.size() || !text::is_valid_utf8(text.substr(pos, length))) return 1;
    return length;
}

// The reader's Unicode white-space test is undefined behaviour for these code points (a gap in
// its lookup table): U+00A1 to U+0499, U+2C5E to U+3057 and U+FB26 to U+FEFE, each range's one
// real white-space character aside. Accented Latin letters are among them.
bool breaks_white_space_test(char32_t c) {
    // Values below 0xA0 must leave here, since the subtraction that follows would wrap around. The
    // three white-space characters named last fall in the affected buckets but are left in place.
    if (c < 0xA0 || c > 0xFEFF || c == 0xA0 || c == 0x3000 || c == 0xFEFF) return false;
    // The lookup works in buckets of 0x3FA code points counted from U+00A0: U+00E9 falls in bucket
    // 0, U+3001 in bucket 11.
    const auto bucket = (static_cast<std::uint64_t>(c) - 0xA0) / 0x3FA;
    return bucket == 0 || bucket == 11 || bucket == 63;
}

// Gives the replacement character for any one-byte result, ASCII included, so it is meant for
// positions where sequence_length found a longer sequence.
char32_t code_point_at(std::string_view text, std::size_t pos) {
    const std::size_t length = sequence_length(text, pos);
    if (length == 1) return 0xFFFD;
    std::size_t at = 0;
    return text::next_code_point(text.substr(pos, length), at);
}

// Moves those code points to the supplementary private use area and back: the reader then sees a
// character it handles, and every text read from it is restored exactly.
constexpr char32_t shield_base = 0xF0000;
// One slot of 0x3FA code points for each of the three buckets, laid end to end from shield_base.
constexpr char32_t shield_span = 3 * 0x3FA;

// The bucket picks the slot and the place inside the bucket is kept: U+00E9 becomes U+F0049, and
// U+3001, at 0x3A3 in bucket 11, becomes U+F079D. Nothing is returned for a code point that can
// stay.
std::optional<char32_t> shield_code(char32_t c) {
    if (!breaks_white_space_test(c)) return std::nullopt;
    const auto bucket = (static_cast<std::uint64_t>(c) - 0xA0) / 0x3FA;
    const auto slot = bucket == 0 ? 0 : bucket == 11 ? 1 : 2;
    return shield_base + static_cast<char32_t>(slot * 0x3FA + (c - 0xA0) % 0x3FA);
}

// Exact inverse of shield_code: U+F079D is offset 0x79D, so slot 1 and place 0x3A3, which leads
// back to U+3001. The slot-to-bucket choices in the two functions must change together.
char32_t unshield_code(char32_t c) {
    if (c < shield_base || c >= shield_base + shield_span) return c;
    const char32_t offset = c - shield_base;
    const char32_t slot = offset / 0x3FA;
    const char32_t bucket = slot == 0 ? 0 : slot == 1 ? 11 : 63;
    return 0xA0 + bucket * 0x3FA + offset % 0x3FA;
}

}  // namespace

// Empty when the text already holds a code point of the shield's range (it could not be told
// apart on the way back).
std::string shield(std::string_view text) {
    // ASCII text holds nothing to move and is copied as it is. An empty text takes this path too,
    // so an empty result alone does not prove a refusal.
    bool any = false;
    for (const char c : text) any = any || static_cast<unsigned char>(c) >= 0x80;
    if (!any) return std::string(text);
    std::string out;
    out.reserve(text.size() + text.size() / 2);
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t length = sequence_length(text, pos);
        // ASCII and malformed bytes are copied one at a time, which leaves it to the TOML parser
        // to judge malformed UTF-8.
        if (length == 1) {
            out += text[pos++];
            continue;
        }
        const char32_t c = code_point_at(text, pos);
        // Left in, such a character would be turned by restore into one the file never held.
        if (c >= shield_base && c < shield_base + shield_span) return {};
        if (const auto moved = shield_code(c)) {
            text::append_utf8(out, *moved);
        } else {
            out.append(text.substr(pos, length));
        }
        pos += length;
    }
    return out;
}

// Applied to values, keys and parser messages alike. A second pass changes nothing, because
// restored code points lie below U+10000 and never take four bytes.
std::string restore(std::string_view text) {
    // Shielded code points are four bytes long and start with F3.
    if (text.find('\xF3') == std::string_view::npos) return std::string(text);
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t length = sequence_length(text, pos);
        // Shorter sequences cannot be shielded and are copied; four-byte ones outside the shield's
        // range come back unchanged from unshield_code.
        if (length != 4) {
            out.append(text.substr(pos, length));
        } else {
            text::append_utf8(out, unshield_code(code_point_at(text, pos)));
        }
        pos += length;
    }
    return out;
}

namespace {

// The reader asserts that a table header's name starts right after its brackets and blank space;
// give it only headers where that holds. Strings, comments and values are tracked so that a '['
// inside them is not taken for a header.
std::optional<Fault> find_nameless_table_header(std::string_view text) {
    enum class State { normal, comment, basic, literal, multiline_basic, multiline_literal };
    State state = State::normal;
    // Line and column are tracked by hand because this scan runs before the parser and must give a
    // position of the same form.
    std::uint32_t line = 1;
    std::size_t line_start = 0;
    const auto starts = [&](std::size_t pos, std::string_view s) { return text.substr(pos, s.size()) == s; };

    // Whether a '[' opens a table header: first on its line and outside any value.
    std::size_t value_depth = 0;
    // Set by '=' and cleared at the end of the line, unless value_depth says that an array or
    // inline table is still open. In an array spread over lines, a '[' that starts a line is thus
    // not taken for a header.
    bool in_value = false;
    bool line_has_token = false;
    const auto bare_key_or_quote = [](char k) {
        return (k >= 'A' && k <= 'Z') || (k >= 'a' && k <= 'z') || (k >= '0' && k <= '9') || k == '_' || k == '-' ||
               k == '"' || k == '\'';
    };

    std::size_t pos = 0;
    // Its bytes would otherwise count as the line's first token and hide a header on line one from
    // the check.
    if (starts(0, "\xEF\xBB\xBF")) pos = 3;  // a byte order mark
    while (pos < text.size()) {
        const char c = text[pos];
        // Handled before the states so that lines are counted in all of them. Comments and
        // single-line strings end here, even unclosed ones; multi-line strings carry on.
        if (c == '\n') {
            ++line;
            line_start = pos + 1;
            line_has_token = false;
            if (value_depth == 0) in_value = false;
            if (state == State::comment || state == State::basic || state == State::literal) state = State::normal;
            ++pos;
            continue;
        }
        switch (state) {
            case State::normal:
                if (c == '[' && !line_has_token && !in_value && value_depth == 0) {
                    // The reader takes a table header's name to start right after the brackets
                    // and blank space, and its name parser must not be given anything else.
                    std::size_t next = pos + 1;
                    // A second bracket opens an array-of-tables header, whose name follows the
                    // same rule.
                    if (next < text.size() && text[next] == '[') ++next;
                    while (next < text.size() && (text[next] == ' ' || text[next] == '\t')) ++next;
                    // A ']' or the end of the text right after the brackets is let through to the
                    // parser; other characters that cannot start a name are reported here.
                    if (next < text.size() && text[next] != ']' && !bare_key_or_quote(text[next])) {
                        // Counted in characters from 1, as render_fault expects: for "[ =a]" the
                        // offending '=' is at byte 2, so column 3.
                        const auto column = static_cast<std::uint32_t>(
                            text::code_point_count(text::decode_utf8_lossy(text.substr(line_start, next - line_start))) + 1);
                        return Fault{"nom de table attendu après « [ »", toml::source_position{line, column}};
                    }
                }
                if (c != ' ' && c != '\t' && c != '\r') line_has_token = true;
                if (c == '=' && value_depth == 0) {
                    in_value = true;
                } else if (c == '[' || c == '{') {
                    // A header's own bracket is not counted, having no '=' before it; its closing
                    // bracket then finds depth 0 and is ignored too.
                    if (in_value || value_depth > 0) ++value_depth;
                } else if ((c == ']' || c == '}') && value_depth > 0) {
                    --value_depth;
                }
                if (c == '#') {
                    state = State::comment;
                } else if (c == '"') {
                    // Three quotes must be told from one here, or the second quote of a multi-line
                    // opening would close the string at once. Two are skipped now and the third
                    // below.
                    state = starts(pos, "\"\"\"") ? State::multiline_basic : State::basic;
                    if (state == State::multiline_basic) pos += 2;
                } else if (c == '\'') {
                    state = starts(pos, "'''") ? State::multiline_literal : State::literal;
                    if (state == State::multiline_literal) pos += 2;
                }
                ++pos;
                break;
            case State::comment: ++pos; break;
            case State::basic:
            case State::multiline_basic:
                if (c == '\\') {
                    ++pos;
                    // A line-ending backslash skips white space, which the reader tests as above.
                    while (state == State::multiline_basic && pos < text.size() &&
                           (text[pos] == ' ' || text[pos] == '\t' || text[pos] == '\r' || text[pos] == '\n')) {
                        if (text[pos] == '\n') {
                            // This inner loop passes newlines without going through the branch at
                            // the top, so it has to keep the line count itself.
                            ++line;
                            line_start = pos + 1;
                        }
                        ++pos;
                    }
                    if (pos < text.size() && text[pos] != '\n') ++pos;
                } else if (c == '"' && state == State::basic) {
                    state = State::normal;
                    ++pos;
                } else if (c == '"' && starts(pos, "\"\"\"")) {
                    while (pos < text.size() && text[pos] == '"') ++pos;
                    // The whole run of quotes has been consumed, since TOML allows up to two
                    // quotes of content right before the closing three.
                    state = State::normal;
                } else {
                    ++pos;
                }
                break;
            case State::literal:
                // Literal strings know no escapes, so the next single quote ends them whatever
                // comes before it.
                if (c == '\'') state = State::normal;
                ++pos;
                break;
            case State::multiline_literal:
                if (starts(pos, "'''")) {
                    while (pos < text.size() && text[pos] == '\'') ++pos;
                    state = State::normal;
                } else {
                    ++pos;
                }
                break;
        }
    }
    // Means only that no header was objected to; the document may still be invalid, which the
    // parser decides.
    return std::nullopt;
}

}  // namespace

// The header check comes first and works on the text as given. Shielding swaps one code point for
// one, so the parser's lines and columns still fit the original text, which is what read_document
// hands to render_fault.
Read<toml::table> parse_document(std::string_view text) {
    if (std::optional<Fault> header = find_nameless_table_header(text)) return fail(std::move(*header));
    // The reader never sees the code points its white-space test cannot handle (see above).
    const std::string shielded = shield(text);
    // An empty result from a text that was not empty is the shield's refusal; an empty text goes
    // on and parses as an empty table.
    if (shielded.empty() && !text.empty()) {
        return fail(Fault{"caractère à usage privé U+F0000 à U+F0BEF non pris en charge", toml::source_position{1, 1}});
    }
    // The test below relies on toml++ being built without exceptions, where a syntax error comes
    // back in the result instead of being thrown.
    toml::parse_result parsed = toml::parse(shielded, std::string_view{});
    if (!parsed) {
        const toml::parse_error& error = parsed.error();
        // The parser's description may quote characters of the shielded text, hence the restore.
        return fail(Fault{restore(error.description()), error.source().begin});
    }
    return std::move(parsed).table();
}

std::string render_fault(std::string_view text, std::string_view message, const toml::source_position& at,
                         bool place_only) {
    // The message may quote the file, whether its place is known or not.
    if (place_only) {
        if (at.line == 0) return "ligne et colonne inconnues";
        return fmt::format("ligne {}, colonne {}", at.line, at.column);
    }
    if (at.line == 0) return std::string(message);
    // Find the line the fault is on; the excerpt shows it as written.
    std::size_t start = 0;
    // Walks newline by newline to the start of the wanted line; a line number past the end leaves
    // an empty excerpt rather than an error.
    for (std::uint32_t line = 1; line < at.line && start < text.size(); ++line) {
        const std::size_t newline = text.find('\n', start);
        if (newline == std::string_view::npos) {
            start = text.size();
            break;
        }
        start = newline + 1;
    }
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    // With Windows line endings the carriage return would otherwise be printed inside the excerpt.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // Decoding first replaces malformed bytes, so the caret loop below steps over whole
    // characters.
    const std::string excerpt = text::decode_utf8_lossy(line);

    // The caret sits under the column (counted in characters); tabs are kept so it lines up.
    std::string caret;
    std::size_t pos = 0;
    // Column 1 needs no padding. A column beyond the line stops at its end, which puts the caret
    // just after the last character.
    for (std::uint32_t column = 1; column < at.column && pos < excerpt.size(); ++column) {
        const char32_t c = text::next_code_point(excerpt, pos);
        caret += c == U'\t' ? '\t' : ' ';
    }
    caret += '^';

    const std::string number = std::to_string(at.line);
    const std::string gutter(number.size(), ' ');
    return fmt::format("ligne {}, colonne {} : {}\n{} | {}\n{} | {}", at.line, at.column, message, number, excerpt,
                       gutter, caret);
}

}  // namespace mirabex::hal::toml_record
