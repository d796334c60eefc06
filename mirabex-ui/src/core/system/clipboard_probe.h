// Whether the diagnostics copy can reach a clipboard on this platform.
#pragma once

#include "core/system/environment.h"

namespace mirabex::ui {

// The copy path of this platform: clip.exe in the system folder on Windows, a graphical
// session whose clipboard the interface toolkit can reach on Linux.
bool clipboard_copy_available(const Environment& environment);

}  // namespace mirabex::ui
