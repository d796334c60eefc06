// GPU engine load from the drm cards that publish it (amdgpu, some i915 and nouveau setups).
#include "linux/gpu_linux.h"

#include <dirent.h>

#include <algorithm>
#include <charconv>
#include <optional>
#include <string>

#include "linux/file_linux.h"
#include "mirabex/hal/native.h"
#include "mirabex/hal/text.h"

namespace mirabex::hal {

namespace linux_backend {

namespace {

// "card0" is a card; "card0-DP-1" is one of its connectors.
bool is_card(std::string_view name) {
    // The length check rejects a bare "card", which all_of would otherwise accept because it is
    // true for an empty range.
    if (name.size() <= 4 || name.substr(0, 4) != "card") return false;
    return std::all_of(name.begin() + 4, name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

HalResult<double> read_gpu_busy_percent(const LinuxRoots& roots) {
    const std::string base = roots.sys + "/class/drm";
    DIR* dir = ::opendir(base.c_str());
    if (dir == nullptr) return unavailable("aucun moteur GPU actif");
    // Stays empty until a card gives a valid number, which separates an idle GPU at 0 percent from
    // having no reading.
    std::optional<double> busiest;
    while (const dirent* entry = ::readdir(dir)) {
        if (!is_card(entry->d_name)) continue;
        auto value = read_file_text(base + "/" + entry->d_name + "/device/gpu_busy_percent", 64);
        // Cards whose driver does not publish the file are passed over, so one such card does not
        // hide the load of another.
        if (!value) continue;
        const std::string_view digits = text::trim(*value);
        unsigned percent = 0;
        const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), percent);
        // The whole trimmed text must be a number; the trim removes the newline that sysfs puts
        // after the value.
        if (ec != std::errc{} || end != digits.data() + digits.size()) continue;
        // Keeps the maximum, not a sum: cards at 30 and 75 report 75.
        busiest = std::max(busiest.value_or(0.0), static_cast<double>(percent));
    }
    ::closedir(dir);
    if (!busiest) return unavailable("aucun moteur GPU actif");
    return std::min(*busiest, 100.0);
}

}  // namespace linux_backend

HalResult<double> LinuxHardwareProvider::read_gpu_utilization() {
    return linux_backend::read_gpu_busy_percent(linux_backend::system_roots());
}

}  // namespace mirabex::hal
