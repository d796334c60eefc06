// Keyboard backlight client.
#include "mirabex/hal/native.h"

namespace mirabex::hal {

HalResult<KeyboardStatus> WindowsHardwareProvider::read_keyboard_backlight() {
    return unavailable("rétroéclairage du clavier non pris en charge dans cette version");
}

HalResult<KeyboardStatus> WindowsHardwareProvider::write_keyboard_backlight(std::uint8_t level) {
    (void)clamp_backlight_level(level);
    return unavailable("rétroéclairage du clavier non pris en charge dans cette version");
}

}  // namespace mirabex::hal
