// The MirabexHal service: dispatcher, service_main, control handler and the overlapped pipe
// server that answers one backlight request per connection.
#include "service_windows.h"

#include <windows.h>
#include <sddl.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <string>

#include <fmt/format.h>

#include "pipe_request.h"
#include "platform.h"
#include "service_backlight.h"
#include "service_names.h"
#include "windows/wide_windows.h"

namespace mirabex::cli {

namespace {

using hal::windows_backend::widen;

// A client that sends nothing, or does not take its reply, holds the single instance this long.
constexpr DWORD kClientBoundMs = 5000;

// Shared by the dispatcher thread (control handler) and the service thread, nothing else.
std::atomic<bool> stop_requested{false};
// Created before the dispatcher starts and closed only after it returned, so that the handler
// never signals a closed handle.
std::atomic<HANDLE> stop_event{nullptr};

SERVICE_STATUS_HANDLE status_handle = nullptr;
ServiceStatusReporter status_reporter([](const SERVICE_STATUS& status) {
    SERVICE_STATUS copy = status;
    SetServiceStatus(status_handle, &copy);
});

DWORD WINAPI service_control_handler(DWORD control, DWORD, LPVOID, LPVOID) {
    switch (control) {
        case SERVICE_CONTROL_STOP:
            // Said before the loop can end, so that stopped always comes after it.
            status_reporter.stop_pending();
            stop_requested.exchange(true);
            if (HANDLE event = stop_event.load()) SetEvent(event);
            return NO_ERROR;
        case SERVICE_CONTROL_INTERROGATE:
            return NO_ERROR;
        default:
            return ERROR_CALL_NOT_IMPLEMENTED;
    }
}

class Handle {
public:
    explicit Handle(HANDLE handle = nullptr) : handle_(handle == INVALID_HANDLE_VALUE ? nullptr : handle) {}
    ~Handle() {
        if (handle_) CloseHandle(handle_);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE get() const { return handle_; }
    explicit operator bool() const { return handle_ != nullptr; }

private:
    HANDLE handle_;
};

enum class Io { Done, Failed, Abandoned };

// Waits for an overlapped operation started on `pipe`, at most `timeout_ms`, and ends it at once
// on a stop request unless `stop` is null. An abandoned operation is cancelled and settled
// before `overlapped` goes.
Io finish_io(HANDLE pipe, OVERLAPPED& overlapped, BOOL started, HANDLE stop, DWORD timeout_ms, DWORD& count) {
    count = 0;
    if (!started && GetLastError() != ERROR_IO_PENDING) return Io::Failed;
    if (!started) {
        const std::array<HANDLE, 2> waits{overlapped.hEvent, stop};
        const DWORD woken = WaitForMultipleObjects(stop ? 2 : 1, waits.data(), FALSE, timeout_ms);
        if (woken != WAIT_OBJECT_0) {
            CancelIoEx(pipe, &overlapped);
            GetOverlappedResult(pipe, &overlapped, &count, TRUE);
            return Io::Abandoned;
        }
    }
    return GetOverlappedResult(pipe, &overlapped, &count, FALSE) ? Io::Done : Io::Failed;
}

void serve_connection(HANDLE pipe, HANDLE io_event, HANDLE stop, const BacklightActions& backlight) {
    // The request is one line: everything up to its line feed or the limit, however many reads it
    // takes, within the client bound.
    std::string request(kRequestLimit, '\0');
    std::size_t received = 0;
    std::size_t line_end = std::string::npos;
    DWORD count = 0;
    BOOL started = FALSE;
    const ULONGLONG read_deadline = GetTickCount64() + kClientBoundMs;
    while (received < request.size() && line_end == std::string::npos) {
        const ULONGLONG now = GetTickCount64();
        if (now >= read_deadline) return;
        OVERLAPPED read{};
        read.hEvent = io_event;
        ResetEvent(io_event);
        started = ReadFile(pipe, request.data() + received, static_cast<DWORD>(request.size() - received), nullptr, &read);
        if (finish_io(pipe, read, started, stop, static_cast<DWORD>(read_deadline - now), count) != Io::Done) return;
        line_end = std::string_view(request).substr(received, count).find('\n');
        if (line_end != std::string::npos) line_end += received;
        received += count;
    }
    request.resize(line_end != std::string::npos ? line_end + 1 : received);

    const std::string line = handle_pipe_request(request, backlight) + "\n";
    OVERLAPPED write{};
    write.hEvent = io_event;
    ResetEvent(io_event);
    started = WriteFile(pipe, line.data(), static_cast<DWORD>(line.size()), nullptr, &write);
    if (finish_io(pipe, write, started, stop, kClientBoundMs, count) != Io::Done) return;

    // Disconnecting drops what the client has not read yet. Instead of FlushFileBuffers, which
    // waits without bound, wait (bounded) for the client to close its end after reading, and
    // throw away whatever it sent beyond the request. A stop does not cut this short: the reply
    // is written and only the client's reading of it is left.
    std::array<char, 4096> spare{};
    const ULONGLONG deadline = GetTickCount64() + kClientBoundMs;
    for (ULONGLONG now = GetTickCount64(); now < deadline; now = GetTickCount64()) {
        OVERLAPPED drain{};
        drain.hEvent = io_event;
        ResetEvent(io_event);
        started = ReadFile(pipe, spare.data(), static_cast<DWORD>(spare.size()), nullptr, &drain);
        if (finish_io(pipe, drain, started, nullptr, static_cast<DWORD>(deadline - now), count) != Io::Done) break;
    }
}

// The loop's own failures (an unexpected connection error) end it with their code.
DWORD run_pipe_loop(HANDLE pipe, HANDLE connect_event, HANDLE io_event, HANDLE stop) {
    // A stop request also ends a script that is running for a client.
    const BacklightActions backlight =
        service_backlight_actions(service_script_options(reinterpret_cast<hal::StopSignal>(stop)));
    while (!stop_requested.load()) {
        ResetEvent(connect_event);
        OVERLAPPED overlapped{};
        overlapped.hEvent = connect_event;
        const BOOL connected = ConnectNamedPipe(pipe, &overlapped);
        const DWORD code = connected ? ERROR_SUCCESS : GetLastError();
        ConnectStep step = connect_step(connected, code);
        DWORD failure = code;
        if (step == ConnectStep::Wait) {
            const std::array<HANDLE, 2> waits{connect_event, stop};
            DWORD ignored = 0;
            if (WaitForMultipleObjects(2, waits.data(), FALSE, INFINITE) != WAIT_OBJECT_0) {
                CancelIoEx(pipe, &overlapped);
                GetOverlappedResult(pipe, &overlapped, &ignored, TRUE);
                break;
            }
            step = ConnectStep::Serve;
            if (!GetOverlappedResult(pipe, &overlapped, &ignored, FALSE)) {
                failure = GetLastError();
                step = connect_step(FALSE, failure);
                if (step == ConnectStep::Wait) step = ConnectStep::Fail;
            }
        }
        if (step == ConnectStep::Fail) return failure;
        if (step == ConnectStep::Serve) serve_connection(pipe, io_event, stop, backlight);
        DisconnectNamedPipe(pipe);
    }
    return NO_ERROR;
}

DWORD serve_pipe() {
    HANDLE stop = stop_event.load();
    Handle connect_event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    Handle io_event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!stop || !connect_event || !io_event) return GetLastError() ? GetLastError() : ERROR_INVALID_HANDLE;

    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(kPipeSddl, SDDL_REVISION_1, &descriptor, nullptr)) {
        return GetLastError();
    }
    SECURITY_ATTRIBUTES security{sizeof(SECURITY_ATTRIBUTES), descriptor, FALSE};
    const std::wstring name = widen(kServicePipeName);
    // The first instance: if anyone else holds the name, creation fails instead of sharing it.
    Handle pipe(CreateNamedPipeW(name.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
                                 PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1,
                                 static_cast<DWORD>(kRequestLimit), static_cast<DWORD>(kRequestLimit), 0, &security));
    const DWORD created = GetLastError();
    LocalFree(descriptor);
    if (!pipe) return created ? created : ERROR_INVALID_HANDLE;
    // Running means a client can connect now.
    status_reporter.running();
    return run_pipe_loop(pipe.get(), connect_event.get(), io_event.get(), stop);
}

void WINAPI service_main(DWORD, LPWSTR*) {
    const std::wstring name = widen(kServiceName);
    status_handle = RegisterServiceCtrlHandlerExW(name.c_str(), service_control_handler, nullptr);
    if (!status_handle) return;
    status_reporter.start_pending();
    // A service that could not serve says why in its exit code instead of claiming success.
    status_reporter.stopped(serve_pipe());
}

}  // namespace

int run_service_dispatcher() {
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!event) {
        write_standard_error(
            fmt::format("erreur : démarrage par le Gestionnaire de services refusé (code {})\n", GetLastError()));
        return 1;
    }
    stop_event.store(event);
    std::wstring name = widen(kServiceName);
    const std::array<SERVICE_TABLE_ENTRYW, 2> table{{{name.data(), service_main}, {nullptr, nullptr}}};
    const BOOL dispatched = StartServiceCtrlDispatcherW(table.data());
    const DWORD code = GetLastError();
    stop_event.store(nullptr);
    CloseHandle(event);
    if (!dispatched) {
        write_standard_error(fmt::format("erreur : démarrage par le Gestionnaire de services refusé (code {})\n", code));
        return 1;
    }
    return 0;
}

}  // namespace mirabex::cli
