// Strict TOML record reading: value descriptions, scalar fields, enumerations, fault rendering.
#include "records/toml_record.h"

#include <charconv>
#include <cmath>
#include <limits>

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
                if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
                    out += fmt::format("\\u{{{:x}}}", static_cast<unsigned char>(c));
                } else {
                    out += c;
                }
        }
    }
}

std::string format_float(double value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string out(buffer, result.ptr);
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

Failure<Fault> fault(const toml::source_region& where, std::string message) {
    return fail(Fault{std::move(message), where.begin});
}

bool is_date_or_time(const toml::node& node) noexcept {
    const auto type = node.type();
    return type == toml::node_type::date || type == toml::node_type::time || type == toml::node_type::date_time;
}

std::string describe_found(const toml::node& node) {
    switch (node.type()) {
        case toml::node_type::string: {
            std::string out = "string \"";
            append_escaped(out, node.as_string()->get());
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

Failure<Fault> unknown_field(const toml::key& key, std::span<const std::string_view> fields) {
    return fault(key.source(), fmt::format("unknown field `{}`, expected {}", key.str(), expected_names(fields)));
}

Failure<Fault> unknown_variant(const toml::source_region& where, std::string_view name,
                               std::span<const std::string_view> variants) {
    return fault(where, fmt::format("unknown variant `{}`, expected {}", name, expected_names(variants)));
}

std::string element_count(std::size_t count) {
    return fmt::format("{} element{}", count, count == 1 ? "" : "s");
}

Read<std::string> read_string(const toml::node& node) {
    if (const auto* s = node.as_string()) return s->get();
    return invalid_type(node, "a string");
}

namespace {

template <class Int>
Read<Int> read_unsigned(const toml::node& node, std::string_view expected) {
    const auto* integer = node.as_integer();
    if (integer == nullptr) return invalid_type(node, expected);
    const std::int64_t value = integer->get();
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

Read<std::vector<std::string>> read_string_list(const toml::node& node) {
    return read_list<std::string>(node, [](const toml::node& element) { return read_string(element); });
}

Read<std::size_t> read_unit_enum(const toml::node& node, std::span<const std::string_view> names) {
    const auto index_of = [&](std::string_view name) -> std::size_t {
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (names[i] == name) return i;
        }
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
    return fault(node.source(), "wanted string or table");
}

Read<toml::table> parse_document(std::string_view text) {
    toml::parse_result parsed = toml::parse(text, std::string_view{});
    if (!parsed) {
        const toml::parse_error& error = parsed.error();
        return fail(Fault{std::string(error.description()), error.source().begin});
    }
    return std::move(parsed).table();
}

std::string render_fault(std::string_view text, std::string_view message, const toml::source_position& at) {
    if (at.line == 0) return std::string(message);
    // Find the line the fault is on; the excerpt shows it as written.
    std::size_t start = 0;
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
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::string excerpt = text::decode_utf8_lossy(line);

    // The caret sits under the column (counted in characters); tabs are kept so it lines up.
    std::string caret;
    std::size_t pos = 0;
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
