// The Linux counterpart of the system-report script: the same JSON document, built from /proc
// and /sys in-process. Keys whose data Linux does not expose (power plan, Plug and Play error
// codes, the event log, memory modules without root) are left out, as a failed section is.
#pragma once

#include <string>

#include "mirabex/hal/roots.h"

namespace mirabex::hal::linux_backend {

std::string collect_system_report_json(const LinuxRoots& roots);

}  // namespace mirabex::hal::linux_backend
