// Names under which the service is registered and reached.
#pragma once

#include <string_view>

namespace mirabex::cli {

inline constexpr std::string_view kServiceName = "MirabexHal";
inline constexpr std::string_view kServiceDisplayName = "Mirabex HAL (accès matériel privilégié)";
inline constexpr std::string_view kServicePipeName = R"(\\.\pipe\MirabexHal)";
// Linux: the socket inside the root-owned folder mirabex/ of the runtime root (/run).
inline constexpr std::string_view kServiceSocketFolder = "mirabex";
inline constexpr std::string_view kServiceSocketName = "MirabexHal.sock";

}  // namespace mirabex::cli
