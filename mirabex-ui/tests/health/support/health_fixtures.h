// The machines the health, diagnostics and export tests look at: system reports read from
// tests/health/fixtures the way the program reads the collector's output, and the summaries
// start-up would make of the same machines.
#pragma once

#include <string>
#include <string_view>

#include "mirabex/hal/profile.h"
#include "mirabex/hal/system_report.h"
#include "readings/machine_summary.h"

namespace mirabex::ui::fixtures {

// The bytes of a file of the fixtures folder; an unreadable fixture fails the test.
std::string read_file(std::string_view name);
// One of system_report_{full,absent,partial,hostile}.json, decoded as the collector's output is.
hal::SystemReport report(std::string_view name);
hal::MachineProfile full_profile();

// A ThinkPad X1 Nano matched exactly by the profile above.
MachineSummary full_machine();
// What start-up keeps when the identity could not be read at all.
MachineSummary absent_machine();
// Markup, quotes, ampersands and a closing title tag in every identity text.
MachineSummary hostile_machine();

}  // namespace mirabex::ui::fixtures
