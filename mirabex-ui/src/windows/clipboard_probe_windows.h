// The diagnostics copy on Windows goes through clip.exe of the system folder.
#pragma once

#include <optional>
#include <string>

namespace mirabex::ui::windows_port {

// <SystemRoot>\System32\clip.exe, C:\Windows standing in for an unset SystemRoot.
std::string clip_exe_path(const std::optional<std::string>& system_root);
// Whether that path names an existing file (a folder of that name does not count).
bool clip_exe_present(const std::optional<std::string>& system_root);

}  // namespace mirabex::ui::windows_port
