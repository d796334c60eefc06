// What the core reads of its process besides files: environment variables, the clock, the
// executable and the working folder. Tests give their own; everything else uses the process's.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mirabex::ui {

class Environment {
public:
    virtual ~Environment() = default;

    // The variable's value when it is set and valid Unicode (UTF-8 here).
    virtual std::optional<std::string> variable(std::string_view name) const = 0;
    virtual std::chrono::system_clock::time_point now() const = 0;
    // The running program's executable, when the system can name it.
    virtual std::optional<std::filesystem::path> executable_path() const = 0;
    virtual std::filesystem::path working_folder() const = 0;
};

// The real process: lives for the whole program, safe to use from any thread.
const Environment& process_environment();

// Whole seconds since 1970-01-01 00:00:00 UTC; 0 for any earlier time.
std::uint64_t unix_seconds(std::chrono::system_clock::time_point time) noexcept;

// A variable that is set to something: an empty value names no folder, so it counts as unset.
std::optional<std::string> non_empty_variable(const Environment& environment, std::string_view name);

// The process's command-line arguments, the program first, split by the platform's own rule
// (Windows: CommandLineToArgvW), as UTF-8 with invalid sequences replaced.
std::vector<std::string> process_arguments();

}  // namespace mirabex::ui
