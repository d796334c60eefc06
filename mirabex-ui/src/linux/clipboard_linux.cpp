// Linux copies through the interface toolkit's own clipboard: there is no system program
// every desktop has, and the toolkit already speaks to the session's clipboard.
#include "core/ports/clipboard_port.h"

namespace mirabex::ui {

std::shared_ptr<ClipboardPort> platform_clipboard(std::shared_ptr<ClipboardPort> toolkit) { return toolkit; }

}  // namespace mirabex::ui
