// The system report.
#include "mirabex/hal/native.h"

namespace mirabex::hal {

HalResult<SystemReport> WindowsHardwareProvider::collect_system_report() {
    return unavailable("rapport système non pris en charge dans cette version");
}

}  // namespace mirabex::hal
