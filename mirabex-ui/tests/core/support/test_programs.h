// The file names of the tests' own helper programs on this platform (their folder is the
// library tests' test_programs_folder()).
#pragma once

#include <string>
#include <string_view>

namespace mirabex::ui::testing_programs {

// The program's file name: with ".exe" on Windows.
inline std::string name(std::string_view program) {
#ifdef _WIN32
    return std::string(program) + ".exe";
#else
    return std::string(program);
#endif
}

}  // namespace mirabex::ui::testing_programs
