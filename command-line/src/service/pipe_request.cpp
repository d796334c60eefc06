// Request handling of the hardware service and the compact KeyboardJson replies it writes.
#include "service/pipe_request.h"

#include <algorithm>
#include <cstdint>

#include "mirabex/hal/backlight.h"
#include "mirabex/hal/text.h"
#include "service/request_reader.h"

namespace mirabex::cli {

namespace {

// An unknown operation name is echoed back; longer names are cut so that the reply still fits
// in the single 4096-byte read of the client.
constexpr std::size_t kEchoedNameLimit = 256;

// The most a reply may hold, its line feed included: the client reads one line of at most this.
constexpr std::size_t kReplyLimit = hal::kBacklightLineLimit;
constexpr std::string_view kCutMark = "…";

// One character of `value` at `pos` as JSON string content; the invalid byte is kept as it is
// (callers pass valid UTF-8).
std::string_view escaped_at(std::string_view value, std::size_t& pos, char (&scratch)[7]) {
    static constexpr char hex[] = "0123456789abcdef";
    const char c = value[pos];
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
        case '"': ++pos; return "\\\"";
        case '\\': ++pos; return "\\\\";
        case '\b': ++pos; return "\\b";
        case '\f': ++pos; return "\\f";
        case '\n': ++pos; return "\\n";
        case '\r': ++pos; return "\\r";
        case '\t': ++pos; return "\\t";
        default: break;
    }
    if (byte < 0x20) {
        ++pos;
        scratch[0] = '\\';
        scratch[1] = 'u';
        scratch[2] = '0';
        scratch[3] = '0';
        scratch[4] = hex[byte >> 4];
        scratch[5] = hex[byte & 0xF];
        return std::string_view(scratch, 6);
    }
    const std::size_t length = std::max<std::size_t>(text::utf8_sequence_length(value, pos), 1);
    const std::string_view character = value.substr(pos, length);
    pos += length;
    return character;
}

// `value` as a JSON string of at most `room` bytes, quotes included: when it does not fit, it is
// cut after a whole character (and a whole escape) and ends with "…".
void append_json_string(std::string& out, std::string_view value, std::size_t room = SIZE_MAX) {
    out += '"';
    const std::size_t start = out.size();
    std::size_t pos = 0;
    char scratch[7];
    std::size_t kept_size = 0;  // the content up to the last character that leaves room for the mark
    while (pos < value.size()) {
        const std::string_view piece = escaped_at(value, pos, scratch);
        if (out.size() - start + piece.size() + 2 > room) {
            out.resize(start + kept_size);
            out += kCutMark;
            out += '"';
            return;
        }
        out += piece;
        if (out.size() - start + kCutMark.size() + 2 <= room) kept_size = out.size() - start;
    }
    out += '"';
}

std::string reply(bool ok, bool known, unsigned level, unsigned max_level, std::string_view reason,
                  std::string_view source) {
    std::string out = ok ? R"({"applied":true,"available":true,"known":)" : R"({"applied":false,"available":false,"known":)";
    out += known ? "true" : "false";
    out += R"(,"level":)";
    out += text::format_unsigned(level);
    out += R"(,"max_level":)";
    out += text::format_unsigned(max_level);
    out += R"(,"reason":)";
    std::string tail = R"(,"source":)";
    append_json_string(tail, source);
    tail += '}';
    // Whatever the reason holds, the line (with its line feed) fits in the client's one read.
    const std::size_t fixed = out.size() + tail.size() + 1;
    append_json_string(out, reason, kReplyLimit > fixed ? kReplyLimit - fixed : 2 + kCutMark.size());
    out += tail;
    return out;
}

std::string echoed_name(std::string_view name) {
    if (name.size() <= kEchoedNameLimit) return std::string(name);
    std::size_t cut = kEchoedNameLimit;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    return std::string(name.substr(0, cut)) + "…";
}

std::string outcome_reply(const hal::HalResult<hal::KeyboardStatus>& outcome) {
    return outcome ? status_reply(*outcome) : error_reply(hal::hal_error_display(outcome.error()));
}

}  // namespace

std::string status_reply(const hal::KeyboardStatus& status) {
    return reply(true, status.known, status.level, status.max_level, "",
                 hal::keyboard_source_wire_name(status.source));
}

std::string error_reply(std::string_view reason) { return reply(false, false, 0, 0, reason, ""); }

std::string busy_reply() { return error_reply(hal::kBacklightBusyReason); }

std::string refusal_reply(std::string_view who) { return error_reply(std::string(hal::kBacklightRefusalPrefix) + std::string(who)); }

std::variant<BacklightOperation, std::string> parse_pipe_request(std::string_view bytes) {
    bytes = bytes.substr(0, std::min(bytes.size(), kRequestLimit));
    if (!text::is_valid_utf8(bytes)) return error_reply("requête non UTF-8");
    auto fields = read_request_fields(text::trim(bytes));
    if (!fields) return error_reply("requête illisible : " + fields.error());
    const std::string op = fields->op.value_or("");
    if (op == "keyboard_write") {
        if (!fields->level) return error_reply("niveau manquant");
        return BacklightOperation{true, static_cast<std::uint8_t>(std::min<std::uint64_t>(*fields->level, 2))};
    }
    if (op == "keyboard_read") return BacklightOperation{};
    return error_reply("opération inconnue : " + echoed_name(op));
}

std::string carry_out(const BacklightOperation& operation, const BacklightActions& backlight) {
    return outcome_reply(operation.write ? backlight.write(operation.level) : backlight.read());
}

std::string handle_pipe_request(std::string_view bytes, const BacklightActions& backlight) {
    auto parsed = parse_pipe_request(bytes);
    if (auto* reply = std::get_if<std::string>(&parsed)) return std::move(*reply);
    return carry_out(std::get<BacklightOperation>(parsed), backlight);
}

}  // namespace mirabex::cli
