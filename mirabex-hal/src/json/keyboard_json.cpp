// Reading the backlight reply and turning it into the backlight state.
#include "mirabex/hal/keyboard_json.h"

#include <algorithm>

#include "mirabex/hal/json_reader.h"
#include "mirabex/hal/text.h"

namespace mirabex::hal {

// Decodes a backlight reply from JSON through a table of fields, then turns it into a
// KeyboardStatus or an error. Unreadable text and an unknown source end as invalid; a missing
// interface or an unapplied write ends as unavailable, with the reply's own reason when it has
// one.
template <>
struct json::RecordShape<KeyboardJson> {
    static constexpr std::string_view name = "struct KeyboardJson";
    static constexpr std::array fields = {
        json::field<&KeyboardJson::available>("available"), json::field<&KeyboardJson::known>("known"),
        json::field<&KeyboardJson::level>("level"),         json::field<&KeyboardJson::max_level>("max_level"),
        json::field<&KeyboardJson::source>("source"),       json::field<&KeyboardJson::applied>("applied"),
        json::defaulted_field<&KeyboardJson::reason>("reason"),
    };
};

Result<KeyboardJson, std::string> read_keyboard_json(std::string_view text) { return json::read<KeyboardJson>(text); }

HalResult<KeyboardStatus> interpret_keyboard_reply(std::string_view reply, std::string_view mode) {
    auto parsed = read_keyboard_json(text::trim(reply));
    if (!parsed) return invalid("réponse de rétroéclairage illisible : " + parsed.error());
    const KeyboardJson& json = *parsed;
    if (!json.available) {
        return unavailable(json.reason.empty() ? "aucune interface de rétroéclairage clavier détectée" : json.reason);
    }
    // Only a write depends on `applied`; in any other mode a false value is ignored.
    if (mode == "write" && !json.applied) {
        return unavailable(json.reason.empty() ? "la commande de rétroéclairage n'a pas été appliquée" : json.reason);
    }
    // Looked up after the checks above, so a refused reply keeps its reason whatever source it
    // names.
    const auto source = keyboard_source_from_wire(json.source);
    if (!source) return invalid("source de rétroéclairage inconnue : " + json.source);
    // Keeps the maximum within 1 to 2: 0 becomes 1 and 5 becomes 2, where a level of 3 then
    // becomes 2.
    const std::uint8_t max_level = json.max_level == 0 ? 1 : std::min<std::uint8_t>(json.max_level, 2);
    return KeyboardStatus{
        .known = json.known,
        .source = *source,
        .level = std::min(json.level, max_level),
        .max_level = max_level,
    };
}

}  // namespace mirabex::hal
