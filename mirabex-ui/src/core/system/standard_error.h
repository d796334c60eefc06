// The program's standard error stream, where every error line goes unless a test gives a sink
// of its own.
#pragma once

#include <string_view>

namespace mirabex::ui {

// Writes one line, line feed included, and flushes the stream.
void write_standard_error(std::string_view line);

}  // namespace mirabex::ui
