// Paths of the tests' helper programs, in the platform's own absolute form.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace mirabex::testing {

inline std::string test_programs_folder() { return std::filesystem::absolute(MIRABEX_TEST_PROGRAMS).string(); }

inline std::vector<std::string> test_programs_lookup() { return {test_programs_folder()}; }

}  // namespace mirabex::testing
