// Test-only: the launcher's mode that runs the real program (its start-up, timers and handlers)
// on this machine or on a replayed one, and looks at the window it makes.
#pragma once

#include "qt/windowing_system.h"

namespace mirabex::ui::qt {

// The options of this mode, for the launcher's usage text.
extern const char* const kProgramModeUsage;

// Whether the command line asks for this mode (it names a machine).
bool program_mode_requested(int argc, char** argv);

// Runs the mode: reads its command line, then, where `windowing` can start, makes its own
// QApplication and lets the connection that asked the display go once it has. Returns the
// process's exit status (2: usage; 1: no windowing system).
int run_program_mode(int argc, char** argv, WindowingSystem windowing);

}  // namespace mirabex::ui::qt
