// Strict reading of TOML values into records: exact keys, exact kinds, the first fault wins.
// Shared by the machine profiles and the BIOS catalog so both report faults the same way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Some of toml++'s internal checks fire on malformed documents. Release builds compile them
// out, and the parser then reports the document as invalid; the sanitizer build keeps them out
// too, so that the fuzzers exercise what ships while the sanitizers still check every access.
#ifndef TOML_ASSERT
#define TOML_ASSERT(expr) static_cast<void>(0)
#endif
#include <toml++/toml.h>

#include "mirabex/hal/result.h"

namespace mirabex::hal::toml_record {

// The first fault met while reading, with the place it concerns.
struct Fault {
    std::string message;
    toml::source_position at;
};

template <class T>
using Read = Result<T, Fault>;
using Done = Status<Fault>;

Failure<Fault> fault(const toml::source_region& where, std::string message);

// The value as the messages name it: string "..", integer `1`, floating point `1.5`,
// boolean `true`, map (tables and date-times), sequence.
std::string describe_found(const toml::node& node);
Failure<Fault> invalid_type(const toml::node& node, std::string_view expected);
Failure<Fault> invalid_value(const toml::node& node, std::string_view expected);
// `a`; `a` or `b`; one of `a`, `b`, `c`.
std::string expected_names(std::span<const std::string_view> names);
Failure<Fault> unknown_field(const toml::key& key, std::span<const std::string_view> fields);
Failure<Fault> unknown_variant(const toml::source_region& where, std::string_view name,
                               std::span<const std::string_view> variants);
// "1 element" / "3 elements"
std::string element_count(std::size_t count);

bool is_date_or_time(const toml::node& node) noexcept;

Read<std::string> read_string(const toml::node& node);
Read<std::uint32_t> read_u32(const toml::node& node);
Read<std::uint8_t> read_u8(const toml::node& node);
Read<std::int64_t> read_i64(const toml::node& node);

template <class T, class ReadElement>
Read<std::vector<T>> read_list(const toml::node& node, ReadElement&& read_element) {
    const toml::array* array = node.as_array();
    if (array == nullptr) return invalid_type(node, "a sequence");
    std::vector<T> out;
    out.reserve(array->size());
    for (const toml::node& element : *array) {
        auto item = read_element(element);
        if (!item) return fail(std::move(item).error());
        out.push_back(std::move(*item));
    }
    return out;
}

Read<std::vector<std::string>> read_string_list(const toml::node& node);

// A plain enumeration: a string naming the value, or a one-entry table whose key names it and
// whose value is empty. Returns the index of the name in `names`.
Read<std::size_t> read_unit_enum(const toml::node& node, std::span<const std::string_view> names);

struct Field {
    std::string_view name;
    bool required;
};

// A record given as a table (keys in byte order, then the absent required keys in declared
// order) or as an array of its values in declared order (trailing optional values may be left
// out, further elements are ignored). `on_field(index, value)` reads one field.
template <class OnField>
Done read_record(const toml::node& node, std::string_view record, std::span<const Field> fields, OnField&& on_field) {
    if (const toml::table* table = node.as_table()) {
        std::vector<bool> seen(fields.size(), false);
        for (auto&& [key, value] : *table) {
            std::size_t index = 0;
            while (index < fields.size() && fields[index].name != key.str()) ++index;
            if (index == fields.size()) {
                std::vector<std::string_view> names;
                for (const Field& f : fields) names.push_back(f.name);
                return unknown_field(key, names);
            }
            seen[index] = true;
            if (Done done = on_field(index, value); !done) return done;
        }
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (fields[i].required && !seen[i]) {
                return fault(table->source(), "missing field `" + std::string(fields[i].name) + "`");
            }
        }
        return Unit{};
    }
    if (const toml::array* array = node.as_array()) {
        std::size_t needed = 0;
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (fields[i].required) needed = i + 1;
        }
        const std::size_t given = array->size();
        for (std::size_t i = 0; i < given && i < fields.size(); ++i) {
            if (Done done = on_field(i, *array->get(i)); !done) return done;
        }
        if (given < needed) {
            return fault(array->source(), "invalid length " + std::to_string(given) + ", expected " +
                                              std::string(record) + " with " + element_count(fields.size()));
        }
        return Unit{};
    }
    return invalid_type(node, record);
}

// Parses `text` and reads its top-level table with `read_root`; any fault becomes one message
// with its line, column and the line itself, or with its line and column alone (`place_only`).
template <class T, class ReadRoot>
Result<T, std::string> read_document(std::string_view text, ReadRoot&& read_root, bool place_only = false);

std::string render_fault(std::string_view text, std::string_view message, const toml::source_position& at,
                         bool place_only = false);

Read<toml::table> parse_document(std::string_view text);

// The text handed to the TOML reader, and the way back for every text it returns.
std::string shield(std::string_view text);
std::string restore(std::string_view text);

template <class T, class ReadRoot>
Result<T, std::string> read_document(std::string_view text, ReadRoot&& read_root, bool place_only) {
    Read<toml::table> parsed = parse_document(text);
    if (!parsed) return fail(render_fault(text, parsed.error().message, parsed.error().at, place_only));
    Read<T> record = read_root(*parsed);
    if (!record) return fail(render_fault(text, record.error().message, record.error().at, place_only));
    return std::move(*record);
}

}  // namespace mirabex::hal::toml_record
