// External programs: looked up by bare name in trusted folders, started hidden, waited for
// within a time bound, with both output streams drained concurrently.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "mirabex/hal/result.h"

namespace mirabex::hal {

struct ProgramOutput {
    std::uint32_t exit_code = 0;
    std::string standard_output;  // raw bytes, as written by the program
    std::string standard_error;
};

struct ProgramError {
    enum class Kind : std::uint8_t {
        Launch,    // not found or not started: `code` and `text` are the system's error
        TimedOut,  // still running at the bound: it was ended
        OutputTooLarge,  // a captured stream passed kProgramOutputLimit: it was ended
        Cancelled,       // the caller's stop signal came first: it was ended
    };
    Kind kind = Kind::Launch;
    int code = 0;
    std::string text;  // os_error_text(code) for Launch; empty for TimedOut and Cancelled; the French cause otherwise
};

// The most run_program_captured keeps of each stream, far above any real report or reply: a
// program flooding its output must not grow the caller (perhaps a privileged service) without end.
inline constexpr std::size_t kProgramOutputLimit = std::size_t{16} << 20;

// Something that ends a run at once when it fires: a descriptor that turns readable (Linux) or an
// event that is signalled (Windows). The caller owns it; the run only waits on it.
using StopSignal = std::intptr_t;

struct ProgramOptions {
    std::chrono::milliseconds timeout{std::chrono::seconds(60)};
    // Folders searched in order for the program; empty means the lookup of this process
    // (`program_search_folders`). The current working folder is never searched.
    std::vector<std::string> folders;
    // When it fires, the program and whatever it started are ended and the run is Cancelled.
    std::optional<StopSignal> stop;
    // Variables given to the program on top of (or in place of) the caller's environment.
    std::vector<std::pair<std::string, std::string>> environment;
};

// Where programs are looked up. A privileged process (root, an elevated administrator,
// LocalSystem) takes programs only from fixed system folders: the executable's folder or a PATH
// entry may be writable by someone who would then run code with its rights.
enum class ProgramLookup : std::uint8_t {
    // Windows: the running executable's folder, the system folder, the Windows folder, then
    // PATH. Linux: the running executable's folder, /usr/sbin, /usr/bin, /sbin, /bin, then PATH.
    // The executable's folder only when no one but its owner and the system may put a program
    // there or rename it or a folder above (program_place_fault, SystemAndOwner).
    Standard,
    // Windows: the system folder, the Windows folder and the system folder's
    // WindowsPowerShell\v1.0. Linux: /usr/sbin, /usr/bin, /sbin, /bin; the program is also given
    // that PATH, so that a script it runs finds its tools there too.
    Privileged,
};

bool running_privileged();
inline ProgramLookup process_program_lookup() {
    return running_privileged() ? ProgramLookup::Privileged : ProgramLookup::Standard;
}
std::vector<std::string> program_search_folders(ProgramLookup lookup);
inline std::vector<std::string> program_search_folders() { return program_search_folders(process_program_lookup()); }

// The first regular file called `program` in `folders` (relative PATH entries are skipped).
std::optional<std::string> find_program(std::string_view program, const std::vector<std::string>& folders);
// The same in this process's lookup (program_search_folders). One found beside the executable is
// checked itself, as its folder was (program_place_fault, SystemAndOwner): what is in a
// folder that only its owner may change can still be another user's, or anyone's to rewrite.
std::optional<std::string> find_program(std::string_view program);

// The folder of the running executable; empty when it cannot be told.
std::string executable_folder();

// Runs `program` with standard input on the null device and both output streams captured.
// When the program ends, whatever it started and left running is ended too; a stream longer
// than kProgramOutputLimit ends the program and whatever it started.
Result<ProgramOutput, ProgramError> run_program_captured(std::string_view program,
                                                         const std::vector<std::string>& arguments,
                                                         const ProgramOptions& options = {});

// Runs `program` with the caller's standard handles; only the exit code comes back.
Result<std::uint32_t, ProgramError> run_program_status(std::string_view program,
                                                       const std::vector<std::string>& arguments,
                                                       const ProgramOptions& options = {});

// The Windows command line of a program and its arguments: the program in double quotes,
// then each argument after one space, quoted so that CommandLineToArgvW gives it back whole.
std::string quote_command_line_argument(std::string_view argument);
std::string build_command_line(std::string_view program, const std::vector<std::string>& arguments);

// "exit code: N", or "exit code: 0x..." in lower-case hexadecimal when the top bit is set.
std::string exit_status_text(std::uint32_t exit_code);

}  // namespace mirabex::hal
