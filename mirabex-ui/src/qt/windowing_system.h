// Whether the toolkit can reach a windowing system, asked before it is made. Qt ends the
// process with its own fatal message (an abort) when no platform can start, a display that is
// named but does not answer included; start-up owes the user an "Error: " line and status 1
// instead, after its single-instance check.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>

#include "core/system/environment.h"

namespace mirabex::ui::qt {

struct WindowingSystem {
    // Why none can start, in French; empty when one may (the toolkit then has the last word).
    std::optional<std::string> missing;
    // The connection that asked an X display, to be let go once the toolkit has made its own:
    // an X server whose last client leaves resets, refusing connections while it does.
    std::shared_ptr<void> asked;
};

// Asks the displays that the session names whether they answer. `arguments` start with the
// program path, as the process got them.
WindowingSystem find_windowing_system(std::span<const std::string> arguments,
                                      const Environment& environment = process_environment());

}  // namespace mirabex::ui::qt
