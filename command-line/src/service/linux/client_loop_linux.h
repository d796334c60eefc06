// The Linux service's connection loop, from the listening socket to every reply.
#pragma once

#include "service/login_range.h"
#include "mirabex/hal/result.h"
#include "service/pipe_request.h"

namespace mirabex::cli {

// Serves the clients of `listener` (non-blocking) until `stop_fd` turns readable: only the
// accounts `accounts` allows, each backlight operation with `backlight`. A stop lets every
// connection go but those of the operation under way, which still get its reply; operations
// that wait for their turn are told busy. The error is a failure to start.
Status<std::string> serve_clients(int listener, int stop_fd, const LoginUidRange& accounts,
                                  const BacklightActions& backlight);

}  // namespace mirabex::cli
