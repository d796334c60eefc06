// Reading the window's value properties back without trusting their kind: a property the
// adapter gives in another kind reads as the fallback instead of stopping the program.
#pragma once

#include <string_view>
#include <variant>

#include "core/ports/window_port.h"

namespace mirabex::ui {

inline bool read_bool(const MainWindowPort& window, std::string_view name, bool fallback = false) {
    const PropertyValue value = window.property(name);
    const bool* found = std::get_if<bool>(&value);
    return found ? *found : fallback;
}

inline int read_int(const MainWindowPort& window, std::string_view name, int fallback = 0) {
    const PropertyValue value = window.property(name);
    const int* found = std::get_if<int>(&value);
    return found ? *found : fallback;
}

}  // namespace mirabex::ui
