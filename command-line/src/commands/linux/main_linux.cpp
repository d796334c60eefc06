// Entry point of `mirabex` on Linux: arguments are taken as the bytes they are.
#include <string>
#include <vector>

#include "commands/command_line.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    return mirabex::cli::run_command_line(args, mirabex::cli::system_command_actions());
}
