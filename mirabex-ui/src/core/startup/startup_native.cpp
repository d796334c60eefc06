/*
 * Fills the ports with this platform's clipboard, machine and session, leaving the instance lock,
 * error output, sampling period and thermal clock at their defaults.
 */
#include "core/startup/startup.h"

namespace mirabex::ui {

StartupPorts native_startup_ports(ApplicationPort& application, SchedulerPort& scheduler,
                                  std::shared_ptr<ClipboardPort> toolkit_clipboard) {
    StartupPorts ports;
    // Borrowed, not owned: both objects must outlive the returned ports.
    ports.application = &application;
    ports.scheduler = &scheduler;
    ports.clipboard = platform_clipboard(std::move(toolkit_clipboard));
    ports.machine = native_machine_access(process_environment());
    ports.session = native_user_session(process_environment());
    ports.environment = &process_environment();
    return ports;
}

}  // namespace mirabex::ui
