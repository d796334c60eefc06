// The Linux service's connections: every one taken as it comes and read within one short bound,
// each user kept to its share of the places, refused accounts answered at once, and the
// backlight operations carried out by a worker in the users' turns (client_table).
#include "service/linux/client_loop_linux.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "service/client_table.h"
#include "mirabex/hal/os_error.h"
#include "mirabex/hal/text.h"
#include "mirabex/os/unique_fd.h"
#include "service/operation_turns.h"
#include "service/operation_worker.h"

namespace mirabex::cli {

namespace {

using Clock = std::chrono::steady_clock;
using os::UniqueFd;

// Connections taken in one turn at most: the listener is emptied each turn, but a flood that
// connects faster than the loop accepts cannot keep it from the connections it already holds.
constexpr int kAcceptsPerTurn = SOMAXCONN;
// While it takes them, the worker's next operation is handed over every this many connections:
// a flood of connections refused at once does not keep it idle for the whole turn.
constexpr int kAcceptsBetweenOperations = 64;
// When the system has no descriptor to give, the waiting connections stay in the backlog for
// this long, or until a connection is closed, instead of waking the loop again at once.
constexpr std::chrono::milliseconds kDescriptorPause{100};

// Sends what it can of `bytes` without waiting; the count sent, or nullopt when the client is gone.
std::optional<std::size_t> send_some(int fd, std::string_view bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            break;
        } else {
            return std::nullopt;
        }
    }
    return sent;
}

// What this process may hold open, as the caps follow it.
std::uint64_t descriptor_limit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return UINT64_MAX;
    return limit.rlim_cur;
}

struct Connection {
    UniqueFd fd;
    Clock::time_point deadline;  // for the request line, then for taking the reply
    std::string received;
    std::string reply;  // with its line feed, once known
    std::size_t sent = 0;
    bool carried_out = false;  // its operation waits or runs
};

class ClientLoop {
public:
    ClientLoop(int listener, int stop_fd, LoginUidRange accounts, const BacklightActions& backlight)
        : listener_(listener),
          stop_fd_(stop_fd),
          accounts_(accounts),
          table_(connection_limits(descriptor_limit())),
          finished_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)),
          worker_(backlight, [fd = finished_.get()] {
              const std::uint64_t one = 1;
              (void)!::write(fd, &one, sizeof one);
          }) {}

    Status<std::string> run() {
        if (finished_.get() < 0) return fail("eventfd : " + hal::last_os_error_text());
        while (turn()) {
        }
        finish();
        if (!failure_.empty()) return fail(failure_);
        return Unit{};
    }

private:
    // One wait and what it brought; false on a stop request, or when the wait itself failed
    // (failure_ says why).
    bool turn() {
        // What the service may hold can be lowered while it runs: the caps follow it, the
        // connections past the new total are let go at once, so that the scripts find their
        // descriptors again, and poll is never handed more entries than the limit (it refuses
        // them all then): those still past it wait for a later turn, or for their bound.
        const std::uint64_t limit = descriptor_limit();
        table_.set_limits(connection_limits(limit));
        for (const ConnectionId id : table_.shed()) close_connection(id);
        const bool listening = Clock::now() >= listener_paused_until_;
        std::vector<pollfd> entries{{stop_fd_, POLLIN, 0}, {finished_.get(), POLLIN, 0}, {listening ? listener_ : -1, POLLIN, 0}};
        const std::size_t fixed = entries.size();
        std::vector<ConnectionId> polled;
        auto wake = listening ? Clock::time_point::max() : listener_paused_until_;
        for (const auto& [id, connection] : connections_) {
            if (connection.carried_out) continue;
            wake = std::min(wake, connection.deadline);
            if (entries.size() >= limit) continue;
            entries.push_back({connection.fd.get(), static_cast<short>(connection.reply.empty() ? POLLIN : POLLOUT), 0});
            polled.push_back(id);
        }
        if (const auto late = table_.next_late()) wake = std::min(wake, *late);
        int timeout = -1;
        if (wake != Clock::time_point::max()) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(wake - Clock::now()).count();
            timeout = static_cast<int>(std::clamp<long long>(left, 0, 60000));
        }
        if (::poll(entries.data(), entries.size(), timeout) < 0) {
            const int cause = errno;
            // A limit lowered since it was read: the next turn follows it.
            const std::uint64_t now_limit = descriptor_limit();
            if (cause == EINTR || (cause == EINVAL && entries.size() > now_limit && now_limit >= fixed)) return true;
            failure_ = "poll : " + hal::os_error_text(cause);
            return false;
        }
        if (entries[0].revents != 0) return false;  // a stop request
        if (entries[1].revents != 0) take_finished();
        for (std::size_t i = 0; i < polled.size(); ++i) {
            if (entries[3 + i].revents != 0) progress(polled[i]);
        }
        drop_late();
        if (entries[2].revents & POLLIN) accept_new();
        start_work();
        return true;
    }

    void accept_new() {
        for (int taken = 0; taken < kAcceptsPerTurn; ++taken) {
            if (taken % kAcceptsBetweenOperations == kAcceptsBetweenOperations - 1) {
                take_finished();
                start_work();
            }
            UniqueFd client(::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
            if (client.get() < 0) {
                if (errno == EINTR || errno == ECONNABORTED) continue;
                if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                    listener_paused_until_ = Clock::now() + kDescriptorPause;
                }
                return;  // EAGAIN: all taken
            }
            ucred peer{};
            socklen_t length = sizeof peer;
            if (::getsockopt(client.get(), SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || length != sizeof peer) continue;
            // Answers given at once are not kept: they go out whole into an empty socket, and the
            // client reads them even once this end is closed.
            if (!is_served_account(peer.uid, accounts_)) {
                (void)send_some(client.get(), refusal_reply(served_accounts_text(accounts_) + " : uid " +
                                                            text::format_unsigned(peer.uid) + " refusé") +
                                                  "\n");
                continue;
            }
            const auto now = Clock::now();
            const ClientTable::Admission admission = table_.admit(text::format_unsigned(peer.uid), now);
            if (!admission.id) {
                (void)send_some(client.get(), busy_reply() + "\n");
                continue;
            }
            if (admission.let_go) close_connection(*admission.let_go);
            Connection& connection = connections_[*admission.id];
            connection.fd = std::move(client);
            connection.deadline = now + kRequestBound;
            // The client has most likely written its line already.
            progress(*admission.id);
        }
    }

    // Reads or writes what the connection is ready for.
    void progress(ConnectionId id) {
        const auto it = connections_.find(id);
        if (it == connections_.end()) return;
        Connection& connection = it->second;
        if (!connection.reply.empty()) {
            send_reply(id);
            return;
        }
        // The request is one line: everything up to its line feed, the limit or the end of what
        // the client sends, however many reads it takes.
        char buffer[kRequestLimit];
        while (connection.received.size() < kRequestLimit && connection.received.find('\n') == std::string::npos) {
            const ssize_t n = ::recv(connection.fd.get(), buffer, kRequestLimit - connection.received.size(), 0);
            if (n > 0) {
                connection.received.append(buffer, static_cast<std::size_t>(n));
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;  // more to come
            if (n < 0 || connection.received.empty()) {
                drop(id);  // gone without a request
                return;
            }
            break;  // the client has said all it will
        }
        std::string_view request = connection.received;
        if (const auto line_end = request.find('\n'); line_end != std::string_view::npos) {
            request = request.substr(0, line_end + 1);
        }
        answer(id, request);
    }

    void answer(ConnectionId id, std::string_view request) {
        auto parsed = parse_pipe_request(request);
        if (auto* reply = std::get_if<std::string>(&parsed)) {
            table_.answered(id);
            set_reply(id, std::move(*reply));
        } else if (table_.queue(id, std::get<BacklightOperation>(parsed))) {
            connections_.at(id).carried_out = true;
            start_work();
        } else {
            set_reply(id, busy_reply());
        }
    }

    void start_work() { hand_over_next(table_, worker_, reply_to()); }

    ReplyTo reply_to() {
        return [this](ConnectionId id, const std::string& reply) { set_reply(id, reply); };
    }

    void set_reply(ConnectionId id, std::string reply) {
        Connection& connection = connections_.at(id);
        connection.carried_out = false;
        connection.reply = std::move(reply) + "\n";
        connection.deadline = Clock::now() + kReplyBound;
        send_reply(id);
    }

    void send_reply(ConnectionId id) {
        Connection& connection = connections_.at(id);
        const auto sent = send_some(connection.fd.get(), std::string_view(connection.reply).substr(connection.sent));
        if (sent) connection.sent += *sent;
        // Closing keeps what was sent for the client to read.
        if (!sent || connection.sent == connection.reply.size()) drop(id);
    }

    void take_finished() {
        std::uint64_t count = 0;
        (void)!::read(finished_.get(), &count, sizeof count);
        hand_back_reply(table_, worker_, reply_to());
    }

    void drop_late() {
        const auto now = Clock::now();
        std::vector<ConnectionId> late;
        for (const auto& [id, connection] : connections_) {
            if (!connection.carried_out && connection.deadline <= now) late.push_back(id);
        }
        for (const ConnectionId id : late) drop(id);
    }

    void drop(ConnectionId id) {
        table_.remove(id);
        close_connection(id);
    }

    // Closing gives a descriptor back: connections left in the backlog for want of one are taken again.
    void close_connection(ConnectionId id) {
        if (connections_.erase(id) != 0) listener_paused_until_ = {};
    }

    // On a stop: the stop also ends a running script, whose clients still get its reply (within
    // their bound); the operations that wait are told busy, the other connections let go.
    void finish() {
        for (const ConnectionId id : table_.take_late(Clock::time_point::max())) set_reply(id, busy_reply());
        std::vector<ConnectionId> others;
        for (const auto& [id, connection] : connections_) {
            if (!connection.carried_out) others.push_back(id);
        }
        for (const ConnectionId id : others) drop(id);
        pollfd finished{finished_.get(), POLLIN, 0};
        while (table_.running()) {
            if (::poll(&finished, 1, -1) < 0 && errno != EINTR) return;
            take_finished();
        }
        while (!connections_.empty()) {
            const auto& [id, connection] = *connections_.begin();
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(connection.deadline - Clock::now()).count();
            if (left <= 0) {
                drop(id);
                continue;
            }
            pollfd writable{connection.fd.get(), POLLOUT, 0};
            if (::poll(&writable, 1, static_cast<int>(left)) < 0 && errno != EINTR) return;
            send_reply(id);
        }
    }

    int listener_;
    int stop_fd_;
    LoginUidRange accounts_;
    ClientTable table_;
    std::map<ConnectionId, Connection> connections_;
    Clock::time_point listener_paused_until_{};
    std::string failure_;
    UniqueFd finished_;
    OperationWorker worker_;  // last: it finishes its operation before the rest goes
};

}  // namespace

Status<std::string> serve_clients(int listener, int stop_fd, const LoginUidRange& accounts,
                                  const BacklightActions& backlight) {
    ClientLoop loop(listener, stop_fd, accounts, backlight);
    return loop.run();
}

}  // namespace mirabex::cli
