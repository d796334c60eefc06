// Turns the system-report script's run into its JSON text, or the collection's error.
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "mirabex/hal/error.h"
#include "mirabex/hal/process.h"
#include "mirabex/hal/system_report.h"

namespace mirabex::hal::records {

// The four arguments that run the embedded script: -NoProfile -NonInteractive -Command <script>.
std::vector<std::string> system_report_arguments(std::string_view script);

// The standard output, decoded and trimmed, when the shell started and ended with 0.
HalResult<std::string> system_report_output(const Result<ProgramOutput, ProgramError>& run,
                                            std::chrono::milliseconds timeout);

// The script's output read as one report: "rapport système : " and the reader's message on failure.
HalResult<SystemReport> parse_system_report(std::string_view output);

}  // namespace mirabex::hal::records
