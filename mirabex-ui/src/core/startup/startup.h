// The start-up of mirabex-ui, its run and its teardown, as one function over the core's
// ports. The toolkit's `main` makes its adapter and calls run_mirabex_ui with
// native_startup_ports(); a replayed machine swaps `machine`, tests swap every port.
#pragma once

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "core/actions/machine_access.h"
#include "core/config/user_session.h"
#include "core/live/sampling_worker.h"
#include "core/live/thermal_history.h"
#include "core/ports/application_port.h"
#include "core/ports/clipboard_port.h"
#include "core/ports/scheduler_port.h"
#include "core/startup/instance_lock.h"
#include "core/system/environment.h"
#include "core/system/standard_error.h"

namespace mirabex::ui {

struct StartupPorts {
    ApplicationPort* application = nullptr;
    SchedulerPort* scheduler = nullptr;
    // The clipboard the diagnostics copy writes to (already this platform's, see
    // platform_clipboard).
    std::shared_ptr<ClipboardPort> clipboard;
    MachineAccess machine;
    std::shared_ptr<UserSession> session;
    // Variables, clock, executable and working folder; the configuration folder follows it.
    const Environment* environment = &process_environment();
    // The single-instance lock, taken before anything else and released last.
    std::function<std::unique_ptr<InstanceLock>()> acquire_instance = [] { return acquire_instance_lock(); };
    // One line of the standard error stream, line feed included.
    std::function<void(std::string_view line)> write_error = write_standard_error;
    // How often the sampling thread reads, and the clock the thermal history starts from and
    // stamps its samples with (the thermal timer's `now`). A replayed machine runs both faster
    // than the wall clock, together with a scheduler whose timers run as much faster, to live
    // through an eight-hour history in a minute.
    std::chrono::milliseconds sampling_period = SamplingWorker::default_period;
    std::function<ThermalHistory::Clock::time_point()> thermal_clock = [] { return ThermalHistory::Clock::now(); };
};

// The real machine, session, environment and instance lock around the toolkit's ports.
// `toolkit_clipboard` is the toolkit's own clipboard (used where the platform copies through it).
StartupPorts native_startup_ports(ApplicationPort& application, SchedulerPort& scheduler,
                                  std::shared_ptr<ClipboardPort> toolkit_clipboard);

// Runs the program: `arguments` start with the program path. Returns the process's exit
// status: 0 after a normal end or when another instance was found, 1 when the window, the
// icon or the event loop failed ("Error: " and the error on the standard error stream).
int run_mirabex_ui(std::span<const std::string> arguments, StartupPorts ports);

}  // namespace mirabex::ui
