/*
 * Builds a system error from its code and the platform's text for it.
 */
#include "core/io_error.h"

#include "mirabex/hal/os_error.h"

namespace mirabex::ui {

IoError IoError::system(int code) { return {Kind::System, code, hal::os_error_text(code)}; }

}  // namespace mirabex::ui
