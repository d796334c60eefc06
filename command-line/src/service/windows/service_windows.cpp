// The MirabexHal service: dispatcher, service_main, control handler and the overlapped pipe
// server that answers one backlight request per connection. Many instances of the pipe are
// served at once, each connection read within one short bound, its user learnt from its own token
// once it has spoken and each user kept to its share of them; backlight operations are carried
// out by a worker in the users' turns (client_table).
#include "service/windows/service_windows.h"

#include <windows.h>
#include <sddl.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "service/client_table.h"
#include "service/operation_turns.h"
#include "service/operation_worker.h"
#include "service/pipe_request.h"
#include "platform.h"
#include "service/service_backlight.h"
#include "service/service_names.h"
#include "mirabex/hal/token.h"
#include "mirabex/hal/wide.h"
#include "mirabex/os/unique_handle.h"

namespace mirabex::cli {

namespace {

using Clock = std::chrono::steady_clock;
using hal::windows_backend::widen;

// Instances of the pipe, one client each, as many as one wait can watch beside the worker and the
// stop. A client that finds them all taken waits a moment for one, then runs its own script.
constexpr DWORD kInstances = MAXIMUM_WAIT_OBJECTS - 2;
// The places of connections whose user is known, and how many of them one user may hold: one
// more is answered busy at once. Two instances are left beyond them: one for a connection that has
// not spoken yet, whose user is not known, and one that always listens, so that a user under its
// share who comes when all the others are taken gets a place made.
constexpr ConnectionLimits kLimits{kInstances - 2, 8};
// Clients that cannot be identified share one place among them, whoever they are.
constexpr std::size_t kUnidentifiedPlaces = 1;
// An instance that could not be made anew is tried again this long after, until it is made.
constexpr std::chrono::milliseconds kRemakeRetry{100};
// (Disconnecting drops what the client has not read yet: a reply is left kReplyBound to be taken
// before the instance is disconnected, or a write carried out could reach the client as a
// failure.)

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
        Idle,        // not listening (the service is stopping, or the instance could not be made:
                     // it is tried again at remake_at)
        Listening,   // waiting for a client
        Reading,     // the request line, within its bound; until its first bytes came, its user is
                     // not known and it holds no place of the table (provisional)
        CarriedOut,  // its operation waits for its turn or runs
        Writing,     // the reply
        Draining,    // waiting for the client to take the reply and close
    };

    Handle pipe;
    Handle event;  // of its one overlapped operation
    OVERLAPPED overlapped{};
    bool pending = false;  // an overlapped operation is under way
    State state = State::Idle;
    std::optional<ConnectionId> id;  // its place in the table, once its user is known
    Clock::time_point came;          // when its client connected
    Clock::time_point deadline;
    Clock::time_point remake_at;
    std::string request;
    std::size_t received = 0;
    std::string reply;
    std::array<char, 512> spare{};

    bool provisional() const { return state == State::Reading && !id; }
};

// Makes the instances of the pipe, all with the same security.
class PipeMaker {
public:
    explicit PipeMaker(const PipeRemake& remake) : name_(widen(kServicePipeName)), remake_(remake) {
        if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(kPipeSddl, SDDL_REVISION_1, &descriptor_, nullptr)) {
            failure_ = GetLastError();
        }
    }
    ~PipeMaker() { LocalFree(descriptor_); }
    PipeMaker(const PipeMaker&) = delete;
    PipeMaker& operator=(const PipeMaker&) = delete;

    DWORD failure() const { return failure_; }

    // The first instance fails instead of sharing the name when anyone else holds it.
    Handle make(bool first) {
        SECURITY_ATTRIBUTES security{sizeof(SECURITY_ATTRIBUTES), descriptor_, FALSE};
        return Handle(CreateNamedPipeW(name_.c_str(),
                                       PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | (first ? FILE_FLAG_FIRST_PIPE_INSTANCE : 0),
                                       PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS,
                                       kInstances, static_cast<DWORD>(kRequestLimit), static_cast<DWORD>(kRequestLimit), 0,
                                       &security));
    }

    // An instance in place of one that was closed; none when it could not be made.
    Handle make_again() {
        const auto fresh = [this] { return make(false).release(); };
        return Handle(remake_ ? remake_(fresh) : fresh());
    }

private:
    std::wstring name_;
    const PipeRemake& remake_;
    PSECURITY_DESCRIPTOR descriptor_ = nullptr;
    DWORD failure_ = NO_ERROR;
};

// Acts as the pipe's client on this thread while it lives, and makes the thread itself again at
// the end whatever happened, an impersonation that did not take included. A service left acting as
// a client would go on with that client's rights for everyone: when that cannot be undone, the
// process ends at once.
class ActingAsClient {
public:
    explicit ActingAsClient(HANDLE pipe) : taken_(ImpersonateNamedPipeClient(pipe) != FALSE) {}
    ~ActingAsClient() {
        if (!RevertToSelf()) {
            const DWORD code = GetLastError();
            TerminateProcess(GetCurrentProcess(), code != NO_ERROR ? code : ERROR_CANNOT_IMPERSONATE);
        }
    }
    ActingAsClient(const ActingAsClient&) = delete;
    ActingAsClient& operator=(const ActingAsClient&) = delete;

    bool taken() const { return taken_; }

private:
    bool taken_;
};

class PipeServer {
public:
    PipeServer(std::vector<Instance> instances, PipeMaker& maker, HANDLE stop, const BacklightActions& backlight,
               const PipeClientUser& client_user, std::chrono::milliseconds request_bound)
        : instances_(std::move(instances)),
          maker_(maker),
          stop_(stop),
          client_user_(client_user),
          request_bound_(request_bound),
          table_(kLimits),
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

    static bool bounded(State state) { return state == State::Reading || state == State::Writing || state == State::Draining; }

    void wait_and_progress() {
        std::vector<HANDLE> waits{finished_.get()};
        if (!stopping_) waits.push_back(stop_);
        auto wake = table_.next_late().value_or(Clock::time_point::max());
        for (const Instance& instance : instances_) {
            if (instance.pending) waits.push_back(instance.event.get());
            if (bounded(instance.state)) wake = std::min(wake, instance.deadline);
            if (awaits_remake(instance)) wake = std::min(wake, instance.remake_at);
        }
        DWORD timeout = INFINITE;
        if (wake != Clock::time_point::max()) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(wake - Clock::now()).count();
            timeout = static_cast<DWORD>(std::clamp<long long>(left, 0, 60000));
        }
        const DWORD woken = WaitForMultipleObjects(static_cast<DWORD>(waits.size()), waits.data(), FALSE, timeout);
        if (woken == WAIT_FAILED) {
            failure_ = GetLastError();
            return;
        }
        // Every instance whose operation is over, not only the first one the wait names.
        take_finished();
        for (std::size_t i = 0; i < instances_.size(); ++i) {
            if (instances_[i].pending && WaitForSingleObject(instances_[i].event.get(), 0) == WAIT_OBJECT_0) progress(i);
        }
        const auto now = Clock::now();
        for (std::size_t i = 0; i < instances_.size(); ++i) {
            if (bounded(instances_[i].state) && instances_[i].deadline <= now) recycle(i);
        }
        for (std::size_t i = 0; i < instances_.size(); ++i) {
            if (awaits_remake(instances_[i]) && instances_[i].remake_at <= now) {
                instances_[i].pipe = maker_.make_again();
                listen(i);
            }
        }
        keep_one_listening();
        start_work();
    }

    bool awaits_remake(const Instance& instance) const {
        return !stopping_ && instance.state == State::Idle && !instance.pipe;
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
            if (!instance.pipe) {
                instance.state = State::Idle;
                instance.remake_at = Clock::now() + kRemakeRetry;
                return;
            }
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
                    take_client(index);
                    return;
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

    // A client is connected. Who it is can be read only once it has spoken: until then it holds
    // a provisional place, the first to be let go when the instances run out.
    void take_client(std::size_t index) {
        Instance& instance = instances_[index];
        instance.id.reset();
        instance.state = State::Reading;
        instance.came = Clock::now();
        instance.deadline = instance.came + request_bound_;
        instance.request.assign(kRequestLimit, '\0');
        instance.received = 0;
        read_more(index);
    }

    // The connection's first bytes came: it takes a place of its user's, or is told busy at once
    // when that user holds its share already. False when it was told busy.
    bool identify(std::size_t index) {
        Instance& instance = instances_[index];
        const UserKey user = client_user_(instance.pipe.get());
        ClientTable::Admission admission;
        if (!user.empty() || table_.open_for(user) < kUnidentifiedPlaces) admission = table_.admit(user, instance.came);
        if (!admission.id) {
            answer_and_renew(index, busy_reply());
            listen(index);
            return false;
        }
        instance.id = admission.id;
        if (admission.let_go) {
            for (std::size_t other = 0; other < instances_.size(); ++other) {
                if (instances_[other].id == admission.let_go) recycle(other);
            }
        }
        return true;
    }

    // One instance always listens. When none is left, the oldest connection that has not spoken
    // is let go for the newer ones, once those whose first bytes came meanwhile hold their places.
    void keep_one_listening() {
        if (stopping_ || failure_ != NO_ERROR || listening()) return;
        for (std::size_t i = 0; i < instances_.size(); ++i) {
            const Instance& instance = instances_[i];
            if (instance.provisional() && instance.pending && WaitForSingleObject(instance.event.get(), 0) == WAIT_OBJECT_0) {
                progress(i);
            }
        }
        // Those that come while it lets go are not let go in the same turn.
        const auto turn = Clock::now();
        while (!stopping_ && failure_ == NO_ERROR && !listening()) {
            const auto oldest = oldest_provisional(turn);
            if (!oldest) return;
            recycle(*oldest);
        }
    }

    bool listening() const {
        return std::any_of(instances_.begin(), instances_.end(),
                           [](const Instance& instance) { return instance.state == State::Listening; });
    }

    // The provisional connection that came first, before `before`. A lone one is kept: letting it
    // go would only give its instance to whoever comes next.
    std::optional<std::size_t> oldest_provisional(Clock::time_point before) const {
        std::optional<std::size_t> oldest;
        std::size_t provisional = 0;
        for (std::size_t i = 0; i < instances_.size(); ++i) {
            if (!instances_[i].provisional()) continue;
            ++provisional;
            if (instances_[i].came < before && (!oldest || instances_[i].came < instances_[*oldest].came)) oldest = i;
        }
        return provisional >= 2 ? oldest : std::nullopt;
    }

    // Writes `reply` into the fresh connection's empty buffer (where it always fits) and closes
    // the instance, which keeps the reply for the client, instead of holding it while the client
    // reads; a new instance takes its place, to listen.
    void answer_and_renew(std::size_t index, const std::string& reply) {
        Instance& instance = instances_[index];
        const std::string line = reply + "\n";
        const bool started = start(instance, [&](OVERLAPPED* overlapped) {
            return WriteFile(instance.pipe.get(), line.data(), static_cast<DWORD>(line.size()), nullptr, overlapped);
        });
        if (started) {
            DWORD written = 0;
            if (WaitForSingleObject(instance.event.get(), static_cast<DWORD>(kReplyBound.count())) != WAIT_OBJECT_0) {
                CancelIoEx(instance.pipe.get(), &instance.overlapped);
            }
            GetOverlappedResult(instance.pipe.get(), &instance.overlapped, &written, TRUE);
            instance.pending = false;
        }
        // Closed before the new one is made: every instance may be in use, and one more beside it
        // would be one more than the pipe may have, leaving this place without one for good.
        instance.pipe.reset();
        instance.pipe = maker_.make_again();
        instance.state = State::Idle;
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
                        take_client(index);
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
                if (count > 0 && !instance.id && !identify(index)) return;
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
        const ConnectionId id = *instances_[index].id;
        auto parsed = parse_pipe_request(request);
        if (auto* reply = std::get_if<std::string>(&parsed)) {
            table_.answered(id);
            return write_reply(index, std::move(*reply));
        }
        if (!table_.queue(id, std::get<BacklightOperation>(parsed))) return write_reply(index, busy_reply());
        instances_[index].state = State::CarriedOut;
        start_work();
    }

    void start_work() { hand_over_next(table_, worker_, reply_to()); }
    void take_finished() { hand_back_reply(table_, worker_, reply_to()); }

    ReplyTo reply_to() {
        return [this](ConnectionId id, const std::string& reply) { write_reply_to(id, reply); };
    }

    void write_reply_to(ConnectionId id, const std::string& reply) {
        for (std::size_t i = 0; i < instances_.size(); ++i) {
            if (instances_[i].id == id) write_reply(i, reply);
        }
    }

    void write_reply(std::size_t index, std::string reply) {
        Instance& instance = instances_[index];
        if (instance.state != State::CarriedOut && instance.state != State::Reading) return;
        instance.state = State::Writing;
        instance.reply = std::move(reply) + "\n";
        instance.deadline = Clock::now() + kReplyBound;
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
        if (instance.pipe) DisconnectNamedPipe(instance.pipe.get());
        if (instance.id) table_.remove(*std::exchange(instance.id, std::nullopt));
        instance.state = State::Idle;
    }

    // A stop lets the waiting and reading connections go and tells the operations that wait for
    // their turn that the service is busy; the operation being carried out (its script is ended
    // by the same stop) and the replies under way are finished, within their bounds.
    void begin_stop() {
        stopping_ = true;
        for (const ConnectionId id : table_.take_late(Clock::time_point::max())) write_reply_to(id, busy_reply());
        for (std::size_t i = 0; i < instances_.size(); ++i) {
            const State state = instances_[i].state;
            if (state == State::Listening || state == State::Reading) let_go(i);
        }
    }

    std::vector<Instance> instances_;
    PipeMaker& maker_;
    HANDLE stop_;
    const PipeClientUser& client_user_;
    std::chrono::milliseconds request_bound_;
    ClientTable table_;
    Handle finished_;
    bool stopping_ = false;
    DWORD failure_ = NO_ERROR;
    OperationWorker worker_;  // last: it finishes its operation before the rest goes
};

DWORD serve_service_pipe() {
    HANDLE stop = stop_event.load();
    if (!stop) return ERROR_INVALID_HANDLE;
    // Running means a client can connect now. A stop request also ends a script that is running
    // for a client.
    return serve_pipe(stop, service_backlight_actions(service_script_options(reinterpret_cast<hal::StopSignal>(stop))),
                      client_token_user, [] { status_reporter.running(); });
}

void WINAPI service_main(DWORD, LPWSTR*) {
    const std::wstring name = widen(kServiceName);
    status_handle = RegisterServiceCtrlHandlerExW(name.c_str(), service_control_handler, nullptr);
    if (!status_handle) return;
    status_reporter.start_pending();
    // A service that could not serve says why in its exit code instead of claiming success.
    status_reporter.stopped(serve_service_pipe());
}

}  // namespace

std::string client_token_user(HANDLE pipe) {
    Handle token;
    {
        const ActingAsClient acting(pipe);
        HANDLE opened = nullptr;
        // Opened as the service itself: a client that lets itself only be identified gives a token
        // to read, not one to open anything with, its own thread's token included.
        if (acting.taken() && OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &opened)) token.reset(opened);
    }
    if (!token) return {};
    return hal::windows_backend::token_user_sid_text(token.get()).value_or("");
}

DWORD serve_pipe(HANDLE stop, const BacklightActions& backlight, const PipeClientUser& client_user,
                 const std::function<void()>& listening, const PipeRemake& remake,
                 std::chrono::milliseconds request_bound) {
    PipeMaker maker(remake);
    if (maker.failure() != NO_ERROR) return maker.failure();
    std::vector<Instance> instances(kInstances);
    for (DWORD i = 0; i < kInstances; ++i) {
        instances[i].pipe = maker.make(i == 0);
        if (!instances[i].pipe) return GetLastError() ? GetLastError() : ERROR_INVALID_HANDLE;
        instances[i].event = Handle(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        if (!instances[i].event) return GetLastError() ? GetLastError() : ERROR_INVALID_HANDLE;
    }
    listening();
    PipeServer server(std::move(instances), maker, stop, backlight, client_user, request_bound);
    return server.run();
}

int run_service_dispatcher() {
    const Handle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!event) {
        write_standard_error(
            fmt::format("erreur : démarrage par le Gestionnaire de services refusé (code {})\n", GetLastError()));
        return 1;
    }
    stop_event.store(event.get());
    std::wstring name = widen(kServiceName);
    const std::array<SERVICE_TABLE_ENTRYW, 2> table{{{name.data(), service_main}, {nullptr, nullptr}}};
    const BOOL dispatched = StartServiceCtrlDispatcherW(table.data());
    const DWORD code = GetLastError();
    stop_event.store(nullptr);
    if (!dispatched) {
        write_standard_error(fmt::format("erreur : démarrage par le Gestionnaire de services refusé (code {})\n", code));
        return 1;
    }
    return 0;
}

}  // namespace mirabex::cli
