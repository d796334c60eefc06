// The command actions of the real program.
#include "commands/command_line.h"
#include "mirabex/hal/native.h"
#include "platform.h"
#include "commands/reports.h"

namespace mirabex::cli {

CommandActions system_command_actions() {
    CommandActions actions;
    actions.run_service_dispatcher = [] { return run_service_dispatcher(); };
    // The lambda returns nothing, so a progress line that stdout could not take is not reported
    // back to install_service.
    actions.install_service = [] { return install_service([](std::string_view line) { write_standard_output(line); }); };
    actions.uninstall_service = [] {
        return uninstall_service([](std::string_view line) { write_standard_output(line); });
    };
    actions.detect_report = [](const std::string& dir) {
        // Built anew for each call and needed only until detect_report returns, since the result
        // is finished text.
        hal::NativeFirmwareTableSource firmware;
        return detect_report(dir, firmware);
    };
    actions.profiles_report = [](const std::string& dir) { return profiles_report(dir); };
    actions.write_output_file = [](const std::string& path, std::string_view bytes) {
        return write_file_replacing(path, bytes);
    };
    // Here the outcome is passed on: run_command turns a false into exit code 1 for a report that
    // was not written.
    actions.write_stdout = [](std::string_view text) { return write_standard_output(text); };
    actions.write_stderr = [](std::string_view text) { return write_standard_error(text); };
    // Set on both systems; on Windows it returns nullopt, so the service commands go ahead.
    actions.refused_fixture_root = [] { return refused_fixture_root(); };
    return actions;
}

}  // namespace mirabex::cli
