/*
 * Normalises clock times and variables, so callers meet neither negative seconds nor empty values.
 */
#include "core/system/environment.h"

namespace mirabex::ui {

std::uint64_t unix_seconds(std::chrono::system_clock::time_point time) noexcept {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(time.time_since_epoch()).count();
    // Without the clamp, -1 would wrap to 2^64 - 1 in the cast.
    return seconds < 0 ? 0 : static_cast<std::uint64_t>(seconds);
}

std::optional<std::string> non_empty_variable(const Environment& environment, std::string_view name) {
    auto value = environment.variable(name);
    if (value && value->empty()) return std::nullopt;
    return value;
}

}  // namespace mirabex::ui
