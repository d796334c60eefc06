// Inside the service a request is carried out by the library's backlight operations.
#include "service_backlight.h"

#include "mirabex/hal/native.h"

namespace mirabex::cli {

BacklightActions service_backlight_actions() {
    return {
        [] { return hal::NativeHardwareProvider().read_keyboard_backlight(); },
        [](std::uint8_t level) { return hal::NativeHardwareProvider().write_keyboard_backlight(level); },
    };
}

}  // namespace mirabex::cli
