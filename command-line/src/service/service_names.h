// Names under which the service is registered and reached (shared with the backlight client).
#pragma once

#include <string_view>

#include "mirabex/hal/backlight.h"

namespace mirabex::cli {

inline constexpr std::string_view kServiceName = hal::kBacklightServiceName;
inline constexpr std::string_view kServiceDisplayName = "Mirabex HAL (accès matériel privilégié)";
inline constexpr std::string_view kServicePipeName = hal::kBacklightPipeName;
// Linux: the socket inside the root-owned folder of the runtime root (/run).
inline constexpr std::string_view kServiceSocketFolder = hal::kBacklightSocketFolder;
inline constexpr std::string_view kServiceSocketName = hal::kBacklightSocketName;

}  // namespace mirabex::cli
