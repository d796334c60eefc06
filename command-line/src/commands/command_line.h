// The console program's command line: arguments, usage, messages and exit codes.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mirabex/hal/result.h"
#include "platform.h"

namespace mirabex::cli {

inline constexpr int kExitSuccess = 0;
inline constexpr int kExitError = 1;
inline constexpr int kExitUsage = 2;

// The thirteen lines of the usage text, without a final line feed.
std::string_view usage_text();

// What a command does, so that the argument handling is tested without touching the machine.
struct CommandActions {
    std::function<int()> run_service_dispatcher;
    std::function<Status<std::string>()> install_service;
    std::function<Status<std::string>()> uninstall_service;
    std::function<Result<std::string, std::string>(const std::string& profiles_dir)> detect_report;
    std::function<Result<std::string, std::string>(const std::string& profiles_dir)> profiles_report;
    // Creates or replaces `path` with `bytes`; the error is the system's text.
    std::function<Status<std::string>(const std::string& path, std::string_view bytes)> write_output_file;
    // Whole messages; false when the stream could not take them.
    std::function<bool(std::string_view)> write_stdout;
    std::function<bool(std::string_view)> write_stderr;
    // The fixture tree that this privileged run refuses, asked once a command is known; unset
    // where nothing can be refused.
    std::function<std::optional<RefusedFixtureRoot>()> refused_fixture_root;
};

// The real actions: this machine, the service manager, the standard streams.
CommandActions system_command_actions();

// Runs one command; `args` leaves out the program name. Returns 0, 1 or 2.
int run_command_line(const std::vector<std::string>& args, const CommandActions& actions);

}  // namespace mirabex::cli
