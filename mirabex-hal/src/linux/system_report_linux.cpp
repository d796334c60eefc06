// The system report, built in-process from /proc and /sys and read like the script's output.
#include "linux/system_report_linux.h"
#include "mirabex/hal/native.h"
#include "records/system_report_run.h"

namespace mirabex::hal {

HalResult<SystemReport> LinuxHardwareProvider::collect_system_report() {
    return records::parse_system_report(linux_backend::collect_system_report_json(linux_backend::system_roots()));
}

}  // namespace mirabex::hal
