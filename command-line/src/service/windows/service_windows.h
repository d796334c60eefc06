// The Windows service's pipe security, its status reports, its connection steps, whom a client is
// taken for, and its pipe loop.
#pragma once

#include <windows.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <string>

#include "service/client_table.h"
#include "service/pipe_request.h"

namespace mirabex::cli {

// SYSTEM and Administrators: full control. Interactive users: read and write data, but not
// FILE_CREATE_PIPE_INSTANCE (0x4), so they cannot serve the name themselves. Nobody else,
// anonymous users included.
inline constexpr wchar_t kPipeSddl[] = L"D:P(A;;FA;;;SY)(A;;FA;;;BA)(A;;0x12019b;;;IU)";

// How long a stop may take once asked: a running script is ended at once, then the reply and the
// bounded wait for the client to take it (1 s).
inline constexpr DWORD kStopWaitHintMs = 10000;

// What the service tells the service manager, in an order the manager can rely on: start
// pending, running, stop pending, stopped. Stop is accepted from the start; once a stop began
// the service never claims to run again, and nothing follows stopped. The service thread and the
// control handler both report, hence the lock.
class ServiceStatusReporter {
public:
    using Sink = std::function<void(const SERVICE_STATUS&)>;
    explicit ServiceStatusReporter(Sink sink) : sink_(std::move(sink)) {}

    void start_pending();
    void running();       // once the pipe exists
    void stop_pending();  // from the control handler, with the wait hint
    void stopped(DWORD exit_code);

private:
    void report(DWORD state, DWORD accepted, DWORD exit_code, DWORD check_point, DWORD wait_hint);

    std::mutex mutex_;
    DWORD state_ = 0;
    Sink sink_;
};

// What to do after ConnectNamedPipe: TRUE means connected, whatever GetLastError holds then.
enum class ConnectStep {
    Serve,  // a client is connected
    Wait,   // the connection is pending: wait for it or for a stop
    Skip,   // the client came and went already (ERROR_NO_DATA): disconnect, take the next one
    Fail,   // anything else: the service stops with that code rather than spin on it
};
ConnectStep connect_step(BOOL connected, DWORD error);

// Whose the client of a connected instance is, asked once its first bytes came: in the service,
// client_token_user. "" when it cannot be told; such clients share one place among them. (Wine
// runs every process as one user: its tests tell the users apart otherwise.)
using PipeClientUser = std::function<std::string(HANDLE pipe)>;

// The SID of the user of the client's own token, read while the thread acts as the client, which
// the system allows only once something was read from the pipe; "" when it cannot be read. The
// thread is itself again when it returns, or the process is ended.
std::string client_token_user(HANDLE pipe);

// How the loop makes an instance of the pipe anew once it closed one: by calling `make`, which
// returns the new instance, or INVALID_HANDLE_VALUE with the last error set. The service calls it
// as it is; a test may fail it instead, as the system may.
using PipeRemake = std::function<HANDLE(const std::function<HANDLE()>& make)>;

// Serves the pipe until `stop` is signalled, as the service thread does: `listening` is called
// once a client can connect. The code the service ends with. A connection has `request_bound` to
// deliver its request: the service gives kRequestBound; a test of who keeps a place may give one
// that no loaded machine reaches, as the bound is not what it looks at.
DWORD serve_pipe(HANDLE stop, const BacklightActions& backlight, const PipeClientUser& client_user,
                 const std::function<void()>& listening, const PipeRemake& remake = {},
                 std::chrono::milliseconds request_bound = kRequestBound);

}  // namespace mirabex::cli
