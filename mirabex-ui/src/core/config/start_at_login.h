// Starting mirabex-ui hidden at login. Windows: the value `Mirabex` under HKCU's Run key,
// written and removed with reg.exe. Linux: the XDG autostart entry `mirabex.desktop`.
#pragma once

#include <string>
#include <string_view>

#include "core/system/io_error.h"
#include "core/system/platform_context.h"

namespace mirabex::ui {

inline constexpr std::string_view kRunKey = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run";
inline constexpr std::string_view kRunValueName = "Mirabex";

// True when the program is set to start at login (false when that cannot be read).
bool run_key_present(const PlatformContext& context = {});

// Adds (`on`) or removes the start at login of `executable` with --background. Removing what
// is not there succeeds.
IoStatus set_run_key(std::string_view executable, bool on, const PlatformContext& context = {});

// The Run value's data: "\"{executable}\" --background".
std::string run_value_data(std::string_view executable);

// The autostart entry for `executable`: its Exec line quotes the path by the desktop-entry
// rules, so that any path (spaces, quotes, $, %, backslashes) comes back whole.
std::string autostart_entry_text(std::string_view executable);
// One argument of an Exec line, in double quotes, escaped as the desktop-entry rules say.
std::string desktop_exec_argument(std::string_view argument);

}  // namespace mirabex::ui
