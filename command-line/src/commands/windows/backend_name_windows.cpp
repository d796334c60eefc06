// The Windows build reads the machine through Win32 and its drivers.
#include "commands/reports.h"

namespace mirabex::cli {

std::string_view detect_backend_name() noexcept { return "windows-native"; }

}  // namespace mirabex::cli
