// The backlight operations the service runs for its clients, with its own rights.
#pragma once

#include <optional>

#include "mirabex/hal/backlight.h"
#include "service/pipe_request.h"

namespace mirabex::cli {

// `script` is how the backlight script runs: its bound, and the service's stop signal, which
// ends a running script at once. Tests may give the script's shell another lookup.
BacklightActions service_backlight_actions(const hal::ProgramOptions& script);

// The service's own: the library's script bound and the given stop signal.
hal::ProgramOptions service_script_options(hal::StopSignal stop);

}  // namespace mirabex::cli
