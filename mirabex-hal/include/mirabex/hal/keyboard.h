// Keyboard backlight state as the client returns it.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace mirabex::hal {

enum class KeyboardSource : std::uint8_t {
    Hid = 0,         // "hid"
    LenovoWmi = 1,   // "lenovo-wmi"
    ThinkpadPm = 2,  // "thinkpad-pm"
    Framework = 3,   // "framework"
};

std::string_view keyboard_source_wire_name(KeyboardSource source) noexcept;
std::string_view keyboard_source_label(KeyboardSource source) noexcept;
std::optional<KeyboardSource> keyboard_source_from_wire(std::string_view name) noexcept;

struct KeyboardStatus {
    bool known = false;
    KeyboardSource source = KeyboardSource::Hid;
    std::uint8_t level = 0;
    std::uint8_t max_level = 1;
    friend bool operator==(const KeyboardStatus&, const KeyboardStatus&) = default;
};

// Levels above 2 are requested as 2.
constexpr std::uint8_t clamp_backlight_level(std::uint8_t level) noexcept { return level > 2 ? 2 : level; }

}  // namespace mirabex::hal
