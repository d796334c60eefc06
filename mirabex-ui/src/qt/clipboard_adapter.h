// The interface toolkit's own clipboard, where the platform copies through it (Linux).
#pragma once

#include "core/ports/clipboard_port.h"

namespace mirabex::ui::qt {

class ClipboardAdapter final : public ClipboardPort {
public:
    // Interface thread only, with the application running.
    Status<std::string> copy_text(std::string_view text) override;
};

}  // namespace mirabex::ui::qt
