// The Linux service's listening socket in its folder of the run root, apart from the service
// around it so that what it takes and refuses can be tried on folders of a test's own.
#pragma once

#include <string>

#include "mirabex/hal/result.h"

namespace mirabex::cli {

// Listens (non-blocking) at `path` in `folder`, the service's folder in the run root `run`, made
// when missing. The folder is taken only when it is root's, reached without a link, and no one
// else may write it; a socket left there by a service that ended badly is replaced, one that a
// service still answers on is not. The listening descriptor, or the reason it was refused.
Result<int, std::string> open_service_listener(const std::string& run, const std::string& folder,
                                               const std::string& path);

}  // namespace mirabex::cli
