// Whether the toolkit can reach a windowing system, asked before it is made. Qt ends the
// process with its own fatal message (an abort) when no platform can start; start-up owes the
// user an "Error: " line and status 1 instead, after its single-instance check.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "core/system/environment.h"

namespace mirabex::ui::qt {

// Empty when a windowing system may start (the toolkit then has the last word); otherwise why
// none can, in French. `arguments` start with the program path, as the process got them.
std::optional<std::string> missing_windowing_system(std::span<const std::string> arguments,
                                                    const Environment& environment = process_environment());

}  // namespace mirabex::ui::qt
