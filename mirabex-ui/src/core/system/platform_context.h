// Where the core's system operations look: the process's environment and the system's own
// program folders by default; tests give their own.
#pragma once

#include <string>
#include <vector>

#include "core/system/environment.h"

namespace mirabex::ui {

struct PlatformContext {
    const Environment* environment = &process_environment();
    // Folders searched for reg.exe, explorer.exe and xdg-open; empty for each program's own
    // trusted place (Windows: the system folder, the Windows folder for explorer.exe; Linux:
    // the library's program lookup). Never the working folder.
    std::vector<std::string> program_folders;
};

}  // namespace mirabex::ui
