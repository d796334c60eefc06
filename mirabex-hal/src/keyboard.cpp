// Names of the backlight interfaces, on the wire and for users.
#include "mirabex/hal/keyboard.h"

namespace mirabex::hal {

// Translates backlight sources to wire names and user labels, and wire names back to sources. The
// reverse lookup reuses the wire names, so both directions agree; a value outside the enumerators
// falls back to the HID text.
std::string_view keyboard_source_wire_name(KeyboardSource source) noexcept {
    switch (source) {
        case KeyboardSource::Hid: return "hid";
        case KeyboardSource::LenovoWmi: return "lenovo-wmi";
        case KeyboardSource::ThinkpadPm: return "thinkpad-pm";
        case KeyboardSource::Framework: return "framework";
    }
    return "hid";
}

std::string_view keyboard_source_label(KeyboardSource source) noexcept {
    switch (source) {
        case KeyboardSource::Hid: return "HID standard";
        case KeyboardSource::LenovoWmi: return "Lenovo WMI";
        case KeyboardSource::ThinkpadPm: return "ThinkPad PM";
        case KeyboardSource::Framework: return "Framework";
    }
    return "HID standard";
}

std::optional<KeyboardSource> keyboard_source_from_wire(std::string_view name) noexcept {
    // A new source must be listed here too, or its wire name yields nullopt and
    // interpret_keyboard_reply rejects it. The match is exact, including case.
    for (auto source : {KeyboardSource::Hid, KeyboardSource::LenovoWmi, KeyboardSource::ThinkpadPm,
                        KeyboardSource::Framework}) {
        if (keyboard_source_wire_name(source) == name) return source;
    }
    return std::nullopt;
}

}  // namespace mirabex::hal
