// The service's status reports and the steps after a connection attempt on its pipe.
#include "service/windows/service_windows.h"

namespace mirabex::cli {

// Callers hold mutex_ through the sink call, so reports go out in the same order as the state
// changes.
void ServiceStatusReporter::report(DWORD state, DWORD accepted, DWORD exit_code, DWORD check_point, DWORD wait_hint) {
    SERVICE_STATUS status{};
    status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
    status.dwCurrentState = state;
    status.dwControlsAccepted = accepted;
    status.dwWin32ExitCode = exit_code;
    status.dwCheckPoint = check_point;
    status.dwWaitHint = wait_hint;
    state_ = state;
    sink_(status);
}

void ServiceStatusReporter::start_pending() {
    const std::lock_guard lock(mutex_);
    // 0 is none of the SERVICE_ states, which begin at 1: it means nothing was reported yet.
    if (state_ == 0) report(SERVICE_START_PENDING, SERVICE_ACCEPT_STOP, NO_ERROR, 0, 0);
}

void ServiceStatusReporter::running() {
    const std::lock_guard lock(mutex_);
    // When a stop arrived during the start, the state is already SERVICE_STOP_PENDING and this
    // call reports nothing, so the service never goes back from stopping to running.
    if (state_ == SERVICE_START_PENDING) report(SERVICE_RUNNING, SERVICE_ACCEPT_STOP, NO_ERROR, 0, 0);
}

void ServiceStatusReporter::stop_pending() {
    const std::lock_guard lock(mutex_);
    if (state_ == SERVICE_START_PENDING || state_ == SERVICE_RUNNING) {
        report(SERVICE_STOP_PENDING, 0, NO_ERROR, 1, kStopWaitHintMs);
    }
}

void ServiceStatusReporter::stopped(DWORD exit_code) {
    const std::lock_guard lock(mutex_);
    // Accepted from every other state, since a start can fail before running; a second call is
    // dropped and the first exit code stands.
    if (state_ != SERVICE_STOPPED) report(SERVICE_STOPPED, 0, exit_code, 0, 0);
}

ConnectStep connect_step(BOOL connected, DWORD error) {
    if (connected) return ConnectStep::Serve;
    switch (error) {
        case ERROR_IO_PENDING: return ConnectStep::Wait;
        // The client connected before ConnectNamedPipe was called: the call returns FALSE, yet the
        // connection is good.
        case ERROR_PIPE_CONNECTED: return ConnectStep::Serve;
        // The client has already closed its end; the instance must be disconnected before it can
        // listen again.
        case ERROR_NO_DATA: return ConnectStep::Skip;
        default: return ConnectStep::Fail;
    }
}

}  // namespace mirabex::cli
