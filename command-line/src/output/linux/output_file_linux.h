// The report file's writer on Linux, with the bound a fifo has to take the report given, for the
// tests that would otherwise wait it out.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "mirabex/hal/result.h"

namespace mirabex::cli {

// How long a fifo has, in all, to take the report: its reader is whoever made it, and a reader
// that stops reading must not hold the program.
inline constexpr std::chrono::milliseconds kFifoDeadline{5000};

// write_file_replacing, with `fifo_deadline` in place of kFifoDeadline.
Status<std::string> write_report_file(const std::string& requested, std::string_view bytes,
                                      std::chrono::milliseconds fifo_deadline);

}  // namespace mirabex::cli
