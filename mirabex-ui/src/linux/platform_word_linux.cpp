/*
 * Gives the platform's name as a view of a static literal, valid throughout the run.
 */
#include "core/startup/identity_view.h"

namespace mirabex::ui {

std::string_view platform_word() noexcept { return "linux"; }

}  // namespace mirabex::ui
