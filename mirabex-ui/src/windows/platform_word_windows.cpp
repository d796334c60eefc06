/*
 * Gives shared code the fixed word that names this platform.
 */
#include "core/startup/identity_view.h"

namespace mirabex::ui {

std::string_view platform_word() noexcept { return "windows"; }

}  // namespace mirabex::ui
