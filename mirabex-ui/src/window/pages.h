// The window's twelve pages by index: a page's navigation entry, its rows section and the
// window's page_index all use the same number.
#pragma once

#include <cstddef>

namespace mirabex::ui {

inline constexpr std::size_t kSystemPage = 0;
inline constexpr std::size_t kBiosPage = 1;
inline constexpr std::size_t kMonitoringPage = 2;
inline constexpr std::size_t kPerformancePage = 3;
inline constexpr std::size_t kThermalPage = 4;
inline constexpr std::size_t kBatteryPage = 5;
inline constexpr std::size_t kDevicesPage = 6;
inline constexpr std::size_t kProfilesPage = 7;
inline constexpr std::size_t kStabilityPage = 8;
inline constexpr std::size_t kAboutPage = 9;
inline constexpr std::size_t kSettingsPage = 10;
inline constexpr std::size_t kDiagnosticsPage = 11;

inline constexpr std::size_t kPageCount = 12;

}  // namespace mirabex::ui
