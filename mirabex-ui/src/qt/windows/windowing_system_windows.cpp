// A Windows desktop session always has its windowing system: there is nothing to ask first.
#include "qt/windowing_system.h"

namespace mirabex::ui::qt {

WindowingSystem find_windowing_system(std::span<const std::string>, const Environment&) { return {}; }

}  // namespace mirabex::ui::qt
