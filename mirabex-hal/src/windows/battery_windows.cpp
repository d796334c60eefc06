// Battery state and power status.
#include "mirabex/hal/native.h"

namespace mirabex::hal {

HalResult<BatteryState> WindowsHardwareProvider::read_battery_state() {
    return unavailable("lecture de la batterie non prise en charge dans cette version");
}

HalResult<PowerStatus> WindowsHardwareProvider::read_power_status() {
    return unavailable("lecture de l'alimentation non prise en charge dans cette version");
}

}  // namespace mirabex::hal
