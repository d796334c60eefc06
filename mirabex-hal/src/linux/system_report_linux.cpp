// The system report.
#include "linux/system_report_linux.h"
#include "mirabex/hal/native.h"

namespace mirabex::hal {

HalResult<SystemReport> LinuxHardwareProvider::collect_system_report() {
    return unavailable("rapport système non pris en charge dans cette version");
}

}  // namespace mirabex::hal
