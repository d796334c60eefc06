/*
 * Writes by length, so the view needs no terminating null.
 */
#include "core/system/standard_error.h"

#include <cstdio>

namespace mirabex::ui {

void write_standard_error(std::string_view line) {
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

}  // namespace mirabex::ui
