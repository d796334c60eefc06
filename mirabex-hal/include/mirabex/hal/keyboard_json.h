// KeyboardJson: the backlight reply record, its strict reader and its interpretation.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "mirabex/hal/error.h"
#include "mirabex/hal/keyboard.h"

namespace mirabex::hal {

struct KeyboardJson {
    bool available = false;
    bool known = false;
    std::uint8_t level = 0;
    std::uint8_t max_level = 0;
    std::string source;
    bool applied = false;
    std::string reason;  // empty when the key is missing

    friend bool operator==(const KeyboardJson&, const KeyboardJson&) = default;
};

// Reads one KeyboardJson from `text` (object, or the array of six or seven values); the error
// is the JSON reader's message.
Result<KeyboardJson, std::string> read_keyboard_json(std::string_view text);

// Turns a reply text into the backlight state for a request made in `mode` ("write" or
// anything else, which reads).
HalResult<KeyboardStatus> interpret_keyboard_reply(std::string_view reply, std::string_view mode);

}  // namespace mirabex::hal
