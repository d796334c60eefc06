// The active power plan: read and switched through the system's own tool (powercfg.exe on
// Windows, powerprofilesctl on Linux, mapped to the same three plan identifiers).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "mirabex/hal/error.h"
#include "mirabex/hal/process.h"

namespace mirabex::hal {

// 36 characters: hexadecimal digits and four hyphens, in the case the tool printed it.
using PowerPlanGuid = std::string;

inline constexpr std::string_view kBalancedPlan = "381b4222-f694-41f0-9685-ff5bb260df2e";
inline constexpr std::string_view kHighPerformancePlan = "8c5e7fda-e8bf-4a96-9a85-a6e23a8c635c";
inline constexpr std::string_view kPowerSaverPlan = "a1841308-3541-4fab-bc81-f71556f20b4a";

// The bound on one run of the power plan tool.
inline constexpr std::chrono::seconds kPowerPlanToolTimeout{15};

HalResult<PowerPlanGuid> active_power_plan();
HalResult<Unit> set_active_power_plan(std::string_view guid);

// The same with the tool looked up and bounded as `options` say (tests use their own tool).
HalResult<PowerPlanGuid> active_power_plan(const ProgramOptions& options);
HalResult<Unit> set_active_power_plan(std::string_view guid, const ProgramOptions& options);

// The first word of `output` (split at Unicode white space) that is 36 bytes of hexadecimal
// digits and exactly four hyphens, wherever they stand.
std::optional<PowerPlanGuid> find_power_plan_guid(std::string_view output);

}  // namespace mirabex::hal
