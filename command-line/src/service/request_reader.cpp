// The request line read with the library's JSON tokenizer, so that a client sees the same
// descriptions of a fault whichever side refused the text. Unlike the record readers, any value
// is accepted, repeated keys are allowed (the last one counts) and a `level` or `op` of the
// wrong kind is no error: it only leaves the field absent.
#include "service/request_reader.h"

#include <charconv>

#include "mirabex/hal/json_reader.h"

namespace mirabex::cli {

namespace {

using hal::json::Reader;

bool walk_value(Reader& r);

// Containers are walked here rather than skipped by the reader, whose skipping knows no depth
// limit; scalars go through the reader's own lexing.
bool walk_array(Reader& r) {
    if (!r.enter()) return false;
    r.take();
    if (r.peek() != ']') {
        for (bool more = true; more;) {
            if (r.peek() == -1) return r.fail("EOF while parsing a list");
            if (!walk_value(r)) return false;
            if (!r.next_item(']', more)) return false;
        }
    }
    r.take();
    r.leave();
    return true;
}

// `level` as a non-negative integer of 64 bits; any other value leaves it absent.
bool read_level(Reader& r, std::string_view text, std::optional<std::uint64_t>& level) {
    level.reset();
    const int c = r.peek();
    if (c != '-' && (c < '0' || c > '9')) return walk_value(r);
    const std::size_t start = r.offset();
    if (!r.skip_value()) return false;
    const std::string_view number = text.substr(start, r.offset() - start);
    // The reader has checked the grammar: digits alone are a non-negative integer.
    if (number.find_first_not_of("0123456789") != std::string_view::npos) return true;
    std::uint64_t value = 0;
    if (std::from_chars(number.data(), number.data() + number.size(), value).ec == std::errc{}) level = value;
    return true;
}

// `fields` (and the whole `text`) are given for the top-level object only.
bool walk_object(Reader& r, RequestFields* fields, std::string_view text = {}) {
    if (!r.enter()) return false;
    r.take();
    if (r.peek() != '}') {
        for (bool more = true; more;) {
            int c = r.peek();
            if (c == -1) return r.fail("EOF while parsing an object");
            if (c != '"') return r.fail("key must be a string");
            std::string_view key;
            if (!r.read_key(key)) return false;
            const bool is_op = fields != nullptr && key == "op";
            const bool is_level = fields != nullptr && key == "level";
            c = r.peek();
            if (c == -1) return r.fail("EOF while parsing an object");
            if (c != ':') return r.fail("expected `:`");
            r.take();
            if (is_op && r.peek() == '"') {
                if (!r.read_string(fields->op.emplace())) return false;
            } else if (is_level) {
                if (!read_level(r, text, fields->level)) return false;
            } else {
                if (is_op) fields->op.reset();
                if (!walk_value(r)) return false;
            }
            if (!r.next_item('}', more)) return false;
        }
    }
    r.take();
    r.leave();
    return true;
}

bool walk_value(Reader& r) {
    const int c = r.peek();
    if (c == '[') return walk_array(r);
    if (c == '{') return walk_object(r, nullptr);
    return r.skip_value();
}

}  // namespace

Result<RequestFields, std::string> read_request_fields(std::string_view text) {
    Reader reader(text, kRequestDepthLimit);
    RequestFields fields;
    const bool read = reader.peek() == '{' ? walk_object(reader, &fields, text) : walk_value(reader);
    if (!read || !reader.finish()) return fail(reader.error_message());
    return fields;
}

}  // namespace mirabex::cli
