// Windows command-line quoting, undone exactly by CommandLineToArgvW and the C runtime.
#include <fmt/format.h>

#include "mirabex/hal/process.h"

namespace mirabex::hal {

std::string quote_command_line_argument(std::string_view argument) {
    const bool quoted = argument.empty() || argument.find_first_of(" \t") != std::string_view::npos;
    std::string out;
    out.reserve(argument.size() + 2);
    if (quoted) out.push_back('"');
    std::size_t backslashes = 0;
    for (const char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        if (c == '"') {
            // Backslashes before a quote are literal only when doubled; then escape the quote.
            out.append(backslashes * 2 + 1, '\\');
        } else {
            out.append(backslashes, '\\');
        }
        backslashes = 0;
        out.push_back(c);
    }
    // Trailing backslashes would escape the closing quote unless doubled.
    out.append(quoted ? backslashes * 2 : backslashes, '\\');
    if (quoted) out.push_back('"');
    return out;
}

std::string build_command_line(std::string_view program, const std::vector<std::string>& arguments) {
    std::string line;
    line.reserve(program.size() + 2);
    line.push_back('"');
    line.append(program);
    line.push_back('"');
    for (const auto& argument : arguments) {
        line.push_back(' ');
        line += quote_command_line_argument(argument);
    }
    return line;
}

std::string exit_status_text(std::uint32_t exit_code) {
    if ((exit_code & 0x80000000u) != 0) return fmt::format("exit code: {:#x}", exit_code);
    return fmt::format("exit code: {}", exit_code);
}

}  // namespace mirabex::hal
