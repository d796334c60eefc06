// Push buttons as assistive technologies see them: with their disabled state, which Qt 6.4
// Quick does not report, and each action listed once.
#pragma once

namespace mirabex::ui::qt {

// Once per process, before the first window is shown.
void install_accessible_buttons();

}  // namespace mirabex::ui::qt
