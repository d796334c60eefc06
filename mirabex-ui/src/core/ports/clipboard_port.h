// The clipboard that the diagnostics copy writes to.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "mirabex/hal/result.h"

namespace mirabex::ui {

class ClipboardPort {
public:
    virtual ~ClipboardPort() = default;
    // Puts `text` (UTF-8) on the clipboard; nothing, or the error text the status shows.
    virtual Status<std::string> copy_text(std::string_view text) = 0;
};

// This platform's copy path. Windows: clip.exe from the system folder, fed UTF-16 (the
// toolkit's clipboard is not used); Linux: `toolkit`, the interface toolkit's own clipboard.
std::shared_ptr<ClipboardPort> platform_clipboard(std::shared_ptr<ClipboardPort> toolkit);

}  // namespace mirabex::ui
