// Test-only: the launcher's mode that runs the real program (its start-up, timers and handlers)
// on this machine or on a replayed one, and looks at the window it makes.
#pragma once

#include <memory>

namespace mirabex::ui::qt {

// The options of this mode, for the launcher's usage text.
extern const char* const kProgramModeUsage;

// Whether the command line asks for this mode (it names a machine).
bool program_mode_requested(int argc, char** argv);

// Runs the mode: makes its own QApplication, and lets `display_asked` go once it has (the
// connection that found the display answering, see WindowingSystem). Returns the process's
// exit status (2: usage).
int run_program_mode(int argc, char** argv, std::shared_ptr<void> display_asked);

}  // namespace mirabex::ui::qt
