// The system report: the embedded PowerShell script, run hidden and read as one JSON line.
#include <string_view>

#include "mirabex/hal/native.h"
#include "records/system_report_run.h"

namespace mirabex::embedded {
std::string_view system_report_ps1();
}

namespace mirabex::hal {

namespace windows_backend {

HalResult<std::string> run_system_report_script(const ProgramOptions& options) {
    auto run = run_program_captured("powershell.exe", records::system_report_arguments(embedded::system_report_ps1()),
                                    options);
    return records::system_report_output(run, options.timeout);
}

}  // namespace windows_backend

HalResult<SystemReport> WindowsHardwareProvider::collect_system_report() {
    auto output = windows_backend::run_system_report_script(ProgramOptions{});
    if (!output) return fail(std::move(output).error());
    return records::parse_system_report(*output);
}

}  // namespace mirabex::hal
