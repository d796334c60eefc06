// Opening a file with the user's own program for it (the health report in the browser).
// Windows: explorer.exe from the Windows folder; Linux: xdg-open. Started with the path as
// its one argument, no shell, and not waited for.
#pragma once

#include <string_view>

#include "core/system/io_error.h"
#include "core/system/platform_context.h"

namespace mirabex::ui {

// Nothing, or the system's error of the start.
IoStatus open_in_explorer(std::string_view path, const PlatformContext& context = {});

}  // namespace mirabex::ui
