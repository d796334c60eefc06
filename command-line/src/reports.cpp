// Loading the profiles and the identity for the two reports.
#include "reports.h"

namespace mirabex::cli {

Result<std::string, std::string> detect_report(const std::string& profiles_dir, hal::FirmwareTableSource& firmware) {
    (void)profiles_dir;
    auto identity = hal::read_machine_identity(firmware);
    // A failed read ends here: the caller gets the error's display text, not a partly filled
    // report.
    if (!identity) return fail(hal::hal_error_display(identity.error()));
    DetectReport report;
    // The identity is moved out, so `identity` must not be read after this line.
    report.identity = std::move(*identity);
    report.resolution = "unsupported";
    return render_detect_report(report);
}

Result<std::string, std::string> profiles_report(const std::string& profiles_dir) {
    (void)profiles_dir;
    return render_profiles_report({});
}

}  // namespace mirabex::cli
