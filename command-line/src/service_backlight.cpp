// Inside the service a request goes straight to the backlight script, which then runs with the
// service's rights; trying the service's own pipe first would only find it busy.
#include "service_backlight.h"

#include "mirabex/hal/backlight.h"

namespace mirabex::cli {

BacklightActions service_backlight_actions() {
    return {
        [] { return hal::keyboard_backlight_via_script("read", 0); },
        [](std::uint8_t level) { return hal::keyboard_backlight_via_script("write", hal::clamp_backlight_level(level)); },
    };
}

}  // namespace mirabex::cli
