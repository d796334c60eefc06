// Entry point of `mirabex` on Windows: UTF-16 arguments, converted to UTF-8 (unpaired surrogates
// become U+FFFD).
#include <string>
#include <vector>

#include "commands/command_line.h"
#include "mirabex/hal/wide.h"

int wmain(int argc, wchar_t** argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.push_back(mirabex::hal::windows_backend::narrow(argv[i]));
    return mirabex::cli::run_command_line(args, mirabex::cli::system_command_actions());
}
