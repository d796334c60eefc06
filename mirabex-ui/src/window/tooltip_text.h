// The notification area's tooltip limit, counted in UTF-16 code units as the shell counts.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace mirabex::ui {

inline constexpr std::size_t kTooltipMaxUtf16Units = 127;

// The longest prefix of the text that fits in max_units UTF-16 units. A character outside the
// Basic Multilingual Plane takes two units and is either kept whole or dropped whole, so the
// cut never leaves half a surrogate pair.
std::string cut_to_utf16_units(std::string_view utf8, std::size_t max_units = kTooltipMaxUtf16Units);

}  // namespace mirabex::ui
