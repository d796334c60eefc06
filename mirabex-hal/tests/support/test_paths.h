// Paths the build gives the tests (compile definitions such as MIRABEX_TEST_PROGRAMS), in the
// platform's own absolute form.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "mirabex/hal/utf8_path.h"

namespace mirabex::testing {

// The build's UTF-8 text read as UTF-8, not in the Windows code page, so that a clone in a
// folder named with accents is found.
inline std::filesystem::path test_path(std::string_view utf8) {
    return std::filesystem::absolute(path_from_utf8(utf8));
}

#ifdef MIRABEX_TEST_PROGRAMS  // the helper programs of the library's tests and of the core's
inline std::string test_programs_folder() { return path_to_utf8(test_path(MIRABEX_TEST_PROGRAMS)); }

inline std::vector<std::string> test_programs_lookup() { return {test_programs_folder()}; }
#endif

}  // namespace mirabex::testing
