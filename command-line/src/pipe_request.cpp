// Request handling of the hardware service and the compact KeyboardJson replies it writes.
#include "pipe_request.h"

#include <algorithm>

#include "mirabex/hal/text.h"
#include "request_reader.h"

namespace mirabex::cli {

namespace {

// An unknown operation name is echoed back; longer names are cut so that the reply still fits
// in the single 4096-byte read of the client.
constexpr std::size_t kEchoedNameLimit = 256;

// Escapes byte by byte, not by character: bytes of 0x80 and above go out unchanged, so UTF-8 text
// stays as it was. The unsigned copy is what keeps them out of the escape branch; as a signed
// char, 0xC3 would be negative and pass for a control character.
void append_json_string(std::string& out, std::string_view value) {
    static constexpr char hex[] = "0123456789abcdef";
    out += '"';
    for (const char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (byte < 0x20) {
                    out += "\\u00";
                    out += hex[byte >> 4];
                    out += hex[byte & 0xF];
                } else {
                    out += c;
                }
        }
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
    append_json_string(out, reason);
    out += R"(,"source":)";
    append_json_string(out, source);
    out += '}';
    return out;
}

// Limits bytes, not characters. A character straddling the limit is dropped whole: when its two
// bytes stand at 255 and 256, name[256] is a continuation byte, so the cut moves to 255. The
// ellipsis comes on top of the limit.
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

std::string handle_pipe_request(std::string_view bytes, const BacklightActions& backlight) {
    // Extra bytes are dropped without an error of their own; a request cut inside its JSON then
    // fails one of the two checks below.
    bytes = bytes.substr(0, std::min(bytes.size(), kRequestLimit));
    // Must come before the reader, which copies string bytes without checking them.
    if (!text::is_valid_utf8(bytes)) return error_reply("requête non UTF-8");
    auto fields = read_request_fields(text::trim(bytes));
    if (!fields) return error_reply("requête illisible : " + fields.error());
    // A missing `op` and one that is no string both become the empty name, which ends in the
    // unknown operation reply.
    const std::string op = fields->op.value_or("");
    if (op == "keyboard_write") {
        if (!fields->level) return error_reply("niveau manquant");
        // The minimum is taken on 64 bits before narrowing: 300 becomes 2, where a cast first
        // would have made it 44.
        const auto level = static_cast<std::uint8_t>(std::min<std::uint64_t>(*fields->level, 2));
        return outcome_reply(backlight.write(level));
    }
    if (op == "keyboard_read") return outcome_reply(backlight.read());
    return error_reply("opération inconnue : " + echoed_name(op));
}

}  // namespace mirabex::cli
