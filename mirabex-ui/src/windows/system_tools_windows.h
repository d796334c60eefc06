// The Windows programs the core starts, each by its full path in the system's own folder.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/system/io_error.h"
#include "core/system/platform_context.h"
#include "mirabex/hal/process.h"

namespace mirabex::ui::windows_port {

// GetSystemDirectoryW and GetWindowsDirectoryW; empty when Windows cannot say.
std::string system_folder();
std::string windows_folder();

// The lookup for a program of the system folder (reg.exe, clip.exe): only that folder, or the
// context's folders.
hal::ProgramOptions system_program_options(const PlatformContext& context);

// Runs reg.exe with `arguments`, output captured, bounded in time.
Result<hal::ProgramOutput, hal::ProgramError> run_reg(const std::vector<std::string>& arguments,
                                                      const PlatformContext& context);

std::wstring widen(std::string_view utf8);

}  // namespace mirabex::ui::windows_port
