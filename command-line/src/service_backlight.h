// The backlight operations the service runs for its clients, with its own rights.
#pragma once

#include "pipe_request.h"

namespace mirabex::cli {

BacklightActions service_backlight_actions();

}  // namespace mirabex::cli
