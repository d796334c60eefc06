// What the sampling thread keeps of one system report.
#pragma once

#include "mirabex/hal/system_report.h"
#include "readings/thermal_sample.h"

namespace mirabex::ui {

// The hottest finite processor zone, the means over the logical processors that report each
// value, and the battery flow. The package temperature read from the registers is the caller's
// fallback, not taken here.
ThermalSample thermal_statistics(const hal::SystemReport& report);

}  // namespace mirabex::ui
