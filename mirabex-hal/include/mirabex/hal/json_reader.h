// Strict, schema-driven JSON reading straight into records, with the system's own messages.
//
// A record type R becomes readable by specialising `json::RecordShape<R>` with its name text
// ("struct R") and its fields in declaration order:
//
//     template <> struct json::RecordShape<Baseboard> {
//         static constexpr std::string_view name = "struct Baseboard";
//         static constexpr std::array fields = {json::field<&Baseboard::manufacturer>("manufacturer"),
//                                               json::field<&Baseboard::product>("product")};
//     };
//
// A member of type std::optional<T> is an optional field, any other member a required one;
// `json::defaulted_field` keeps the member's initial value when the key is missing. Members may
// be std::string, bool, std::uint8_t, std::uint32_t, std::uint64_t, std::int32_t, double, another
// record, std::vector of a record (a list) and std::optional of any of these.
//
// Errors end with " at line L column C": L counts from 1, C is the 1-based position (in
// characters) on that line of the character where reading stopped.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "mirabex/hal/result.h"

namespace mirabex::hal::json {

// Records and lists nest at most this deep, the outermost value being level 1.
inline constexpr int max_depth = 127;

class Reader {
public:
    // `depth_limit` replaces max_depth for readers whose peers are held to another bound.
    explicit Reader(std::string_view text, int depth_limit = max_depth) noexcept
        : text_(text), depth_limit_(depth_limit) {}

    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    // Skips JSON white space and returns the next byte without taking it, or -1 at the end.
    int peek() noexcept {
        skip_white_space();
        return pos_ < text_.size() ? static_cast<unsigned char>(text_[pos_]) : -1;
    }
    void take() noexcept { ++pos_; }

    // Each reader below starts at the next value (white space skipped) and returns false after
    // recording the error; once an error is recorded, nothing else is.
    bool read_string(std::string& out);
    bool read_bool(bool& out);
    bool read_u8(std::uint8_t& out) { return read_unsigned(out, 0xFF, "u8"); }
    bool read_u32(std::uint32_t& out) { return read_unsigned(out, 0xFFFFFFFFu, "u32"); }
    bool read_u64(std::uint64_t& out) { return read_unsigned(out, UINT64_MAX, "u64"); }
    bool read_i32(std::int32_t& out);
    bool read_f64(double& out);
    // True when the next value is null (taken); false with nothing taken when it is not null.
    bool take_null();
    // Skips one well-formed value of any depth without recursion.
    bool skip_value();

    // Reads an object key (the '"' is next); the view is valid until the next key is read.
    bool read_key(std::string_view& key);
    // Fails with the wrong-kind error for the value that starts here.
    bool fail_wrong_type(std::string_view expected);
    bool fail(std::string message) { return fail_at(pos_, std::move(message)); }
    bool fail_at(std::size_t offset, std::string message);

    // After an element of a list (`close` is ']') or a member of an object ('}'): takes the ','
    // and sets `more` when another item follows, or leaves the closing bracket in place and
    // clears `more`; false after recording the fault (end of text, no separator, trailing comma).
    bool next_item(char close, bool& more);
    // Counts one more level of records and lists; fails beyond the depth limit.
    bool enter();
    void leave() noexcept { --depth_; }

    std::size_t offset() const noexcept { return pos_; }
    bool failed() const noexcept { return failed_; }
    // Fails with "trailing characters" unless only white space remains.
    bool finish();
    // The recorded error with its line and column.
    std::string error_message() const;

private:
    // A lexed number: its text, and its value as the widest integer form that holds it.
    struct Number {
        enum class Form : std::uint8_t { Unsigned, Negative, Float } form = Form::Unsigned;
        std::uint64_t magnitude = 0;  // Unsigned: the value; Negative: minus the value
        double real = 0;              // Float: the value
        std::size_t start = 0;
    };

    void skip_white_space() noexcept {
        while (pos_ < text_.size()) {
            const char c = text_[pos_];
            if (c != ' ' && c != '\n' && c != '\t' && c != '\r') break;
            ++pos_;
        }
    }
    bool read_unsigned_any(std::uint64_t& out, std::uint64_t max, std::string_view kind);
    template <class T>
    bool read_unsigned(T& out, std::uint64_t max, std::string_view kind) {
        std::uint64_t wide = 0;
        if (!read_unsigned_any(wide, max, kind)) return false;
        out = static_cast<T>(wide);
        return true;
    }
    bool lex_number(Number& number);
    bool lex_literal(std::string_view word);
    // Scans a string from its opening quote; appends the decoded text to `out` when given.
    bool scan_string(std::string* out);
    bool scan_escape(std::string& out);
    bool scan_unicode_escape(std::string& out);
    static std::string describe(const Number& number);

    std::string_view text_;
    std::size_t pos_ = 0;
    int depth_limit_;
    int depth_ = 0;
    bool failed_ = false;
    std::size_t error_offset_ = 0;
    std::string error_;
    std::string key_buffer_;
};

enum class Presence : std::uint8_t { Required, Optional, Defaulted };

template <class R>
struct Field {
    std::string_view name;
    Presence presence;
    bool (*read)(Reader&, R&);
};

// Specialised per record: `name` (the name text) and `fields` (a std::array of Field<R>).
template <class R>
struct RecordShape;

template <class R>
concept Record = requires {
    { RecordShape<R>::name } -> std::convertible_to<std::string_view>;
    RecordShape<R>::fields.size();
};

// How a value of type T is read; specialised below for every kind.
template <class T>
struct Kind;

template <>
struct Kind<std::string> {
    static bool read(Reader& r, std::string& out) { return r.read_string(out); }
};
template <>
struct Kind<bool> {
    static bool read(Reader& r, bool& out) { return r.read_bool(out); }
};
template <>
struct Kind<std::uint8_t> {
    static bool read(Reader& r, std::uint8_t& out) { return r.read_u8(out); }
};
template <>
struct Kind<std::uint32_t> {
    static bool read(Reader& r, std::uint32_t& out) { return r.read_u32(out); }
};
template <>
struct Kind<std::uint64_t> {
    static bool read(Reader& r, std::uint64_t& out) { return r.read_u64(out); }
};
template <>
struct Kind<std::int32_t> {
    static bool read(Reader& r, std::int32_t& out) { return r.read_i32(out); }
};
template <>
struct Kind<double> {
    static bool read(Reader& r, double& out) { return r.read_f64(out); }
};

template <class T>
struct Kind<std::optional<T>> {
    static bool read(Reader& r, std::optional<T>& out) {
        if (r.take_null()) {
            out.reset();
            return true;
        }
        if (r.failed()) return false;
        return Kind<T>::read(r, out.emplace());
    }
};

template <class T>
struct Kind<std::vector<T>> {
    static bool read(Reader& r, std::vector<T>& out) {
        out.clear();
        if (r.peek() != '[') return r.fail_wrong_type("a sequence");
        if (!r.enter()) return false;
        r.take();
        if (r.peek() != ']') {
            for (bool more = true; more;) {
                if (r.peek() == -1) return r.fail("EOF while parsing a list");
                if (!Kind<T>::read(r, out.emplace_back())) return false;
                if (!r.next_item(']', more)) return false;
            }
        }
        r.take();
        r.leave();
        return true;
    }
};

template <class R>
    requires Record<R>
struct Kind<R> {
    using Shape = RecordShape<R>;
    static constexpr std::size_t count = Shape::fields.size();
    static_assert(count <= 32, "seen fields are kept in one 32-bit mask");

    // Fields that the positional form may leave off: the defaulted ones at the end.
    static constexpr std::size_t min_elements() {
        std::size_t n = count;
        while (n > 0 && Shape::fields[n - 1].presence == Presence::Defaulted) --n;
        return n;
    }

    static bool read(Reader& r, R& out) {
        const int c = r.peek();
        if (c == '{') return read_object(r, out);
        if (c == '[') return read_positional(r, out);
        return r.fail_wrong_type(Shape::name);
    }

    static bool read_object(Reader& r, R& out) {
        if (!r.enter()) return false;
        r.take();
        std::uint32_t seen = 0;
        if (r.peek() != '}') {
            for (bool more = true; more;) {
                int c = r.peek();
                if (c == -1) return r.fail("EOF while parsing an object");
                if (c != '"') return r.fail("key must be a string");
                const std::size_t key_offset = r.offset();
                std::string_view key;
                if (!r.read_key(key)) return false;
                // A repeated field is refused as soon as its key is read.
                const std::size_t index = find(key);
                const std::uint32_t bit = index == count ? 0 : std::uint32_t{1} << index;
                if (seen & bit) {
                    return r.fail_at(key_offset, "duplicate field `" + std::string(Shape::fields[index].name) + "`");
                }
                seen |= bit;
                c = r.peek();
                if (c == -1) return r.fail("EOF while parsing an object");
                if (c != ':') return r.fail("expected `:`");
                r.take();
                if (!(index == count ? r.skip_value() : Shape::fields[index].read(r, out))) return false;
                if (!r.next_item('}', more)) return false;
            }
        }
        for (std::size_t i = 0; i < count; ++i) {
            if (!(seen & (std::uint32_t{1} << i)) && Shape::fields[i].presence == Presence::Required) {
                return r.fail("missing field `" + std::string(Shape::fields[i].name) + "`");
            }
        }
        r.take();
        r.leave();
        return true;
    }

    static bool read_positional(Reader& r, R& out) {
        if (!r.enter()) return false;
        r.take();
        std::size_t given = 0;
        for (; given < count; ++given) {
            int c = r.peek();
            if (given > 0) {
                if (c == ']') break;
                if (c == -1) return r.fail("EOF while parsing a list");
                if (c != ',') return r.fail("expected `,` or `]`");
                r.take();
                c = r.peek();
                if (c == ']') return r.fail("trailing comma");
            } else if (c == ']') {
                break;
            }
            if (c == -1) return r.fail("EOF while parsing a list");
            if (!Shape::fields[given].read(r, out)) return false;
        }
        if (given < min_elements()) {
            return r.fail("invalid length " + std::to_string(given) + ", expected " + std::string(Shape::name) +
                          " with " + std::to_string(count) + " elements");
        }
        int c = r.peek();
        if (c == ',' && given == count) {
            r.take();
            c = r.peek();
            if (c == ']') return r.fail("trailing comma");
            return r.fail("trailing characters");
        }
        if (c == -1) return r.fail("EOF while parsing a list");
        if (c != ']') return r.fail("expected `,` or `]`");
        r.take();
        r.leave();
        return true;
    }

    static std::size_t find(std::string_view key) noexcept {
        for (std::size_t i = 0; i < count; ++i) {
            if (Shape::fields[i].name == key) return i;
        }
        return count;
    }
};

namespace detail {
template <class M>
struct MemberPointer;
template <class R, class M>
struct MemberPointer<M R::*> {
    using record = R;
    using member = M;
};
template <class T>
inline constexpr bool is_optional = false;
template <class T>
inline constexpr bool is_optional<std::optional<T>> = true;

template <auto Member>
bool read_member(Reader& r, typename MemberPointer<decltype(Member)>::record& out) {
    return Kind<typename MemberPointer<decltype(Member)>::member>::read(r, out.*Member);
}
}  // namespace detail

// A required field, or an optional one when the member is a std::optional.
template <auto Member>
constexpr Field<typename detail::MemberPointer<decltype(Member)>::record> field(std::string_view name) {
    using M = typename detail::MemberPointer<decltype(Member)>::member;
    return {name, detail::is_optional<M> ? Presence::Optional : Presence::Required, &detail::read_member<Member>};
}

// A field that keeps the member's initial value when its key is missing (null is refused).
template <auto Member>
constexpr Field<typename detail::MemberPointer<decltype(Member)>::record> defaulted_field(std::string_view name) {
    return {name, Presence::Defaulted, &detail::read_member<Member>};
}

// Reads a whole text holding exactly one value of type T.
template <class T>
Result<T, std::string> read(std::string_view text) {
    Reader reader(text);
    T value{};
    if (!Kind<T>::read(reader, value) || !reader.finish()) return fail(reader.error_message());
    return value;
}

}  // namespace mirabex::hal::json
