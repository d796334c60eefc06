// GPU load from the drm cards' gpu_busy_percent.
#pragma once

#include "mirabex/hal/roots.h"
#include "mirabex/hal/error.h"

namespace mirabex::hal::linux_backend {

// The busiest card's <sys>/class/drm/cardN/device/gpu_busy_percent, within 0 to 100.
HalResult<double> read_gpu_busy_percent(const LinuxRoots& roots);

}  // namespace mirabex::hal::linux_backend
