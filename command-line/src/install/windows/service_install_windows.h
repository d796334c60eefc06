// The MirabexHal registration on Windows, apart from the check of where the program lies.
#pragma once

#include <string>

#include "platform.h"

namespace mirabex::cli {

// Registers `executable` (a full path) as the service, without looking at where it lies: that
// check is install_service's. Tests use it where the place cannot be made safe (under wine every
// file belongs to the one user).
Status<std::string> register_service(const std::wstring& executable, const LineWriter& out);

}  // namespace mirabex::cli
