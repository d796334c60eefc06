// The system-report shell's outcome: failures to start, a non-zero exit, or the JSON line.
#include "records/system_report_run.h"

#include "mirabex/hal/text.h"

namespace mirabex::hal::records {

std::vector<std::string> system_report_arguments(std::string_view script) {
    return {"-NoProfile", "-NonInteractive", "-Command", std::string(script)};
}

HalResult<std::string> system_report_output(const Result<ProgramOutput, ProgramError>& run,
                                            std::chrono::milliseconds timeout) {
    if (!run) {
        if (run.error().kind == ProgramError::Kind::TimedOut)
            return unavailable("PowerShell sans réponse après " +
                               text::format_integer(std::chrono::duration_cast<std::chrono::seconds>(timeout).count()) +
                               " s : rapport système abandonné");
        return unavailable("PowerShell indisponible : " + run.error().text);
    }
    // Standard error is never used: the script stays silent on purpose.
    if (run->exit_code != 0) return unavailable("requête système en échec");
    return std::string(text::trim(text::decode_utf8_lossy(run->standard_output)));
}

HalResult<SystemReport> parse_system_report(std::string_view output) {
    auto report = SystemReport::from_json(text::trim(output));
    if (!report) return invalid("rapport système : " + report.error());
    return std::move(report).value();
}

}  // namespace mirabex::hal::records
