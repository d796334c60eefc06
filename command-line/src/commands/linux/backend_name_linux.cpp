// The Linux build reads /sys, /proc and /dev itself.
#include "commands/reports.h"

namespace mirabex::cli {

std::string_view detect_backend_name() noexcept { return "linux-native"; }

}  // namespace mirabex::cli
