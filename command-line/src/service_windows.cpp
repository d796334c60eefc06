// The MirabexHal service: dispatcher, service_main, control handler and the overlapped pipe
// server that answers one backlight request per connection. Several instances of the pipe are
// served at once, each connection read within one short bound; backlight operations are carried
// out one at a time by a worker, and whoever asks meanwhile is told at once that the service is
// busy.
#include "service_windows.h"

#include <windows.h>
#include <sddl.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <climits>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "operation_worker.h"
#include "pipe_request.h"
#include "platform.h"
#include "service_backlight.h"
#include "service_names.h"
#include "mirabex/hal/wide.h"
#include "mirabex/os/unique_handle.h"

namespace mirabex::cli {

namespace {

using hal::windows_backend::widen;

// Instances of the pipe, one client each. A client that finds them all taken is refused as busy
// by the system and runs its own script.
constexpr DWORD kInstances = 16;
// Connections one client process may hold at once; one more is let go at once, so that one
// process's silent connections never take every instance.
constexpr std::size_t kConnectionsPerProcess = 4;
// The client writes its line at once: a connection has this long in all to deliver it.
constexpr ULONGLONG kRequestBoundMs = 1000;
// Disconnecting drops what the client has not read yet: it has this long to take its reply and
// close, or a write carried out could reach it as a failure.
constexpr ULONGLONG kReplyBoundMs = 5000;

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

using Handle = os::UniqueHandle;

// One instance of the pipe and the client it serves.
struct Instance {
    enum class State {
        Idle,        // not listening (the service is stopping)
        Listening,   // waiting for a client
        Reading,     // the request line, within its bound
        CarriedOut,  // the worker has the request
        Writing,     // the reply
        Draining,    // waiting for the client to take the reply and close
    };

    Handle pipe;
    Handle event;  // of its one overlapped operation
    OVERLAPPED overlapped{};
    bool pending = false;  // an overlapped operation is under way
    State state = State::Idle;
    std::optional<ULONG> client;  // the process it counts against
    ULONGLONG deadline = 0;
    std::string request;
    std::size_t received = 0;
    std::string reply;
    std::array<char, 512> spare{};
};

class PipeServer {
public:
    PipeServer(std::vector<Instance> instances, HANDLE stop, const BacklightActions& backlight)
        : instances_(std::move(instances)),
          stop_(stop),
          finished_(CreateEventW(nullptr, FALSE, FALSE, nullptr)),
          worker_(backlight, [event = finished_.get()] { SetEvent(event); }) {}

    // Serves until a stop request; an unexpected connection error ends it with its code.
    DWORD run() {
        if (!finished_) return GetLastError();
        for (std::size_t i = 0; i < instances_.size(); ++i) listen(i);
        while (failure_ == NO_ERROR) {
            if (!stopping_ && (stop_requested.load() || WaitForSingleObject(stop_, 0) == WAIT_OBJECT_0)) begin_stop();
            if (stopping_ && std::none_of(instances_.begin(), instances_.end(), [](const Instance& instance) {
                    return instance.state != Instance::State::Idle;
                })) {
                break;
            }
            wait_and_progress();
        }
        for (std::size_t i = 0; i < instances_.size(); ++i) let_go(i);
        return failure_;
    }

private:
    using State = Instance::State;

    void wait_and_progress() {
        std::vector<HANDLE> waits{finished_.get()};
        if (!stopping_) waits.push_back(stop_);
        ULONGLONG wake = ULLONG_MAX;
        for (const Instance& instance : instances_) {
            if (instance.pending) waits.push_back(instance.event.get());
            if (instance.state == State::Reading || instance.state == State::Writing || instance.state == State::Draining) {
                wake = std::min(wake, instance.deadline);
            }
        }
        const ULONGLONG now = GetTickCount64();
        const DWORD timeout = wake == ULLONG_MAX ? INFINITE : static_cast<DWORD>(wake > now ? wake - now : 0);
        const DWORD woken = WaitForMultipleObjects(static_cast<DWORD>(waits.size()), waits.data(), FALSE, timeout);
        if (woken == WAIT_FAILED) {
            failure_ = GetLastError();
            return;
        }
        // Every instance whose operation is over, not only the first one the wait names.
        if (auto done = worker_.take_reply()) write_reply(static_cast<std::size_t>(done->first), std::move(done->second));
        for (std::size_t i = 0; i < instances_.size(); ++i) {
            if (instances_[i].pending && WaitForSingleObject(instances_[i].event.get(), 0) == WAIT_OBJECT_0) progress(i);
        }
        const ULONGLONG late = GetTickCount64();
        for (std::size_t i = 0; i < instances_.size(); ++i) {
            const State state = instances_[i].state;
            if ((state == State::Reading || state == State::Writing || state == State::Draining) &&
                instances_[i].deadline <= late) {
                recycle(i);
            }
        }
    }

    // Starts an overlapped operation on the instance; false when it failed at once.
    template <class Start>
    bool start(Instance& instance, Start&& call) {
        ResetEvent(instance.event.get());
        instance.overlapped = {};
        instance.overlapped.hEvent = instance.event.get();
        // Done at once or later, the event is signalled and the result is taken in progress().
        if (call(&instance.overlapped) || GetLastError() == ERROR_IO_PENDING) {
            instance.pending = true;
            return true;
        }
        return false;
    }

    void listen(std::size_t index) {
        Instance& instance = instances_[index];
        for (;;) {
            instance.state = State::Listening;
            ResetEvent(instance.event.get());
            instance.overlapped = {};
            instance.overlapped.hEvent = instance.event.get();
            const BOOL connected = ConnectNamedPipe(instance.pipe.get(), &instance.overlapped);
            const DWORD code = connected ? ERROR_SUCCESS : GetLastError();
            switch (connect_step(connected, code)) {
                case ConnectStep::Wait:
                    instance.pending = true;
                    return;
                case ConnectStep::Serve:
                    // Connected before the call: no event comes for it.
                    if (take_client(index)) return;
                    break;
                case ConnectStep::Skip:
                    DisconnectNamedPipe(instance.pipe.get());
                    break;
                case ConnectStep::Fail:
                    instance.state = State::Idle;
                    failure_ = code;
                    return;
            }
        }
    }

    // A client is connected: served, or let go at once when its process holds enough already.
    bool take_client(std::size_t index) {
        Instance& instance = instances_[index];
        ULONG process = 0;
        GetNamedPipeClientProcessId(instance.pipe.get(), &process);
        if (per_process_[process] >= kConnectionsPerProcess) {
            DisconnectNamedPipe(instance.pipe.get());
            return false;
        }
        ++per_process_[process];
        instance.client = process;
        instance.state = State::Reading;
        instance.deadline = GetTickCount64() + kRequestBoundMs;
        instance.request.assign(kRequestLimit, '\0');
        instance.received = 0;
        read_more(index);
        return true;
    }

    void read_more(std::size_t index) {
        Instance& instance = instances_[index];
        const bool started = start(instance, [&](OVERLAPPED* overlapped) {
            return ReadFile(instance.pipe.get(), instance.request.data() + instance.received,
                            static_cast<DWORD>(instance.request.size() - instance.received), nullptr, overlapped);
        });
        if (!started) recycle(index);
    }

    // The instance's operation has ended.
    void progress(std::size_t index) {
        Instance& instance = instances_[index];
        DWORD count = 0;
        const BOOL done = GetOverlappedResult(instance.pipe.get(), &instance.overlapped, &count, FALSE);
        const DWORD code = done ? ERROR_SUCCESS : GetLastError();
        instance.pending = false;
        switch (instance.state) {
            case State::Listening:
                switch (done ? ConnectStep::Serve : connect_step(FALSE, code)) {
                    case ConnectStep::Serve:
                        if (!take_client(index)) listen(index);
                        break;
                    case ConnectStep::Skip:
                        DisconnectNamedPipe(instance.pipe.get());
                        listen(index);
                        break;
                    default:
                        instance.state = State::Idle;
                        failure_ = code;
                        break;
                }
                return;
            case State::Reading: {
                if (!done) return recycle(index);  // gone without a whole request
                // The request is one line: everything up to its line feed or the limit,
                // however many reads it takes.
                const std::string_view fresh = std::string_view(instance.request).substr(instance.received, count);
                const auto line_end = fresh.find('\n');
                instance.received += count;
                if (line_end != std::string_view::npos) {
                    answer(index, std::string_view(instance.request).substr(0, instance.received - count + line_end + 1));
                } else if (instance.received == instance.request.size()) {
                    answer(index, instance.request);
                } else {
                    read_more(index);
                }
                return;
            }
            case State::Writing:
            case State::Draining:
                // Once the reply is out, whatever the client sends beyond its request is thrown
                // away until it closes its end (the read fails then).
                if (!done) return recycle(index);
                drain(index);
                return;
            default:
                return;
        }
    }

    void answer(std::size_t index, std::string_view request) {
        auto parsed = parse_pipe_request(request);
        if (auto* reply = std::get_if<std::string>(&parsed)) return write_reply(index, std::move(*reply));
        if (worker_.start(index, std::get<BacklightOperation>(parsed))) {
            instances_[index].state = State::CarriedOut;
            return;
        }
        write_reply(index, busy_reply());
    }

    void write_reply(std::size_t index, std::string reply) {
        Instance& instance = instances_[index];
        if (instance.state != State::CarriedOut && instance.state != State::Reading) return;
        instance.state = State::Writing;
        instance.reply = std::move(reply) + "\n";
        instance.deadline = GetTickCount64() + kReplyBoundMs;
        const bool started = start(instance, [&](OVERLAPPED* overlapped) {
            return WriteFile(instance.pipe.get(), instance.reply.data(), static_cast<DWORD>(instance.reply.size()), nullptr,
                             overlapped);
        });
        if (!started) recycle(index);
    }

    void drain(std::size_t index) {
        Instance& instance = instances_[index];
        instance.state = State::Draining;
        const bool started = start(instance, [&](OVERLAPPED* overlapped) {
            return ReadFile(instance.pipe.get(), instance.spare.data(), static_cast<DWORD>(instance.spare.size()), nullptr,
                            overlapped);
        });
        if (!started) recycle(index);
    }

    // Ends the instance's connection (an operation under way is cancelled and settled first) and
    // listens again, unless the service is stopping.
    void recycle(std::size_t index) {
        let_go(index);
        if (!stopping_) listen(index);
    }

    void let_go(std::size_t index) {
        Instance& instance = instances_[index];
        if (instance.pending) {
            DWORD ignored = 0;
            CancelIoEx(instance.pipe.get(), &instance.overlapped);
            GetOverlappedResult(instance.pipe.get(), &instance.overlapped, &ignored, TRUE);
            instance.pending = false;
        }
        DisconnectNamedPipe(instance.pipe.get());
        if (instance.client) {
            if (--per_process_[*instance.client] == 0) per_process_.erase(*instance.client);
            instance.client.reset();
        }
        instance.state = State::Idle;
    }

    // A stop lets the waiting and reading connections go; the request being carried out (its
    // script is ended by the same stop) and the replies under way are finished, within their
    // bounds.
    void begin_stop() {
        stopping_ = true;
        for (std::size_t i = 0; i < instances_.size(); ++i) {
            const State state = instances_[i].state;
            if (state == State::Listening || state == State::Reading) let_go(i);
        }
    }

    std::vector<Instance> instances_;
    HANDLE stop_;
    Handle finished_;
    std::map<ULONG, std::size_t> per_process_;
    bool stopping_ = false;
    DWORD failure_ = NO_ERROR;
    OperationWorker worker_;  // last: it finishes its operation before the rest goes
};

DWORD serve_pipe() {
    HANDLE stop = stop_event.load();
    if (!stop) return ERROR_INVALID_HANDLE;

    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(kPipeSddl, SDDL_REVISION_1, &descriptor, nullptr)) {
        return GetLastError();
    }
    SECURITY_ATTRIBUTES security{sizeof(SECURITY_ATTRIBUTES), descriptor, FALSE};
    const std::wstring name = widen(kServicePipeName);
    std::vector<Instance> instances(kInstances);
    DWORD failure = NO_ERROR;
    for (DWORD i = 0; i < kInstances && failure == NO_ERROR; ++i) {
        // The first instance: if anyone else holds the name, creation fails instead of sharing it.
        const DWORD first = i == 0 ? FILE_FLAG_FIRST_PIPE_INSTANCE : 0;
        instances[i].pipe = Handle(CreateNamedPipeW(name.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | first,
                                                    PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS,
                                                    kInstances, static_cast<DWORD>(kRequestLimit),
                                                    static_cast<DWORD>(kRequestLimit), 0, &security));
        if (!instances[i].pipe) failure = GetLastError() ? GetLastError() : ERROR_INVALID_HANDLE;
        instances[i].event = Handle(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        if (failure == NO_ERROR && !instances[i].event) failure = GetLastError() ? GetLastError() : ERROR_INVALID_HANDLE;
    }
    LocalFree(descriptor);
    if (failure != NO_ERROR) return failure;
    // Running means a client can connect now.
    status_reporter.running();
    // A stop request also ends a script that is running for a client.
    PipeServer server(std::move(instances), stop,
                      service_backlight_actions(service_script_options(reinterpret_cast<hal::StopSignal>(stop))));
    return server.run();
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
