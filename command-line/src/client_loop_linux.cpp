// The Linux service's connections: every one taken at once and read within one short bound,
// whoever asks kept to a few open connections per uid, backlight operations carried out one at
// a time by a worker, and whoever asks meanwhile told at once that the service is busy.
#include "client_loop_linux.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <map>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "mirabex/os/unique_fd.h"
#include "mirabex/hal/os_error.h"
#include "mirabex/hal/text.h"
#include "operation_worker.h"

namespace mirabex::cli {

namespace {

using Clock = std::chrono::steady_clock;
using os::UniqueFd;

// The client writes its line at once: a connection has this long in all to deliver it, and as
// long again to take a reply that did not go out in one piece.
constexpr std::chrono::milliseconds kClientBound{1000};
// Connections open at once, in all and per peer uid, so that one user's silent connections never
// take every place; those beyond are told at once that the service is busy.
constexpr std::size_t kConnectionLimit = 256;
constexpr std::size_t kConnectionsPerUid = 32;
// New connections taken per turn of the loop, so that the open ones are read in between.
constexpr int kAcceptsPerTurn = 32;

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

struct Connection {
    UniqueFd fd;
    uid_t uid = 0;
    Clock::time_point deadline;  // for the request line, then for taking the reply
    std::string received;
    std::string reply;  // with its line feed, once known
    std::size_t sent = 0;
    bool carried_out = false;  // the worker has its request
};

class ClientLoop {
public:
    ClientLoop(int listener, int stop_fd, LoginUidRange accounts, const BacklightActions& backlight)
        : listener_(listener),
          stop_fd_(stop_fd),
          accounts_(accounts),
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
        return Unit{};
    }

private:
    // One wait and what it brought; false on a stop request.
    bool turn() {
        std::vector<pollfd> entries{{stop_fd_, POLLIN, 0}, {listener_, POLLIN, 0}, {finished_.get(), POLLIN, 0}};
        std::vector<std::uint64_t> tickets;
        auto wake = Clock::time_point::max();
        for (const auto& [ticket, connection] : connections_) {
            if (connection.carried_out) continue;
            entries.push_back({connection.fd.get(), static_cast<short>(connection.reply.empty() ? POLLIN : POLLOUT), 0});
            tickets.push_back(ticket);
            wake = std::min(wake, connection.deadline);
        }
        int timeout = -1;
        if (wake != Clock::time_point::max()) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(wake - Clock::now()).count();
            timeout = static_cast<int>(std::clamp<long long>(left, 0, 60000));
        }
        if (::poll(entries.data(), entries.size(), timeout) < 0 && errno != EINTR) return false;
        if (entries[0].revents != 0) return false;  // a stop request
        if (entries[2].revents != 0) take_finished();
        for (std::size_t i = 0; i < tickets.size(); ++i) {
            if (entries[3 + i].revents != 0) progress(tickets[i]);
        }
        drop_late();
        if (entries[1].revents & POLLIN) accept_new();
        return true;
    }

    void accept_new() {
        for (int taken = 0; taken < kAcceptsPerTurn; ++taken) {
            UniqueFd client(::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
            if (client.get() < 0) return;
            ucred peer{};
            socklen_t length = sizeof peer;
            if (::getsockopt(client.get(), SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || length != sizeof peer) continue;
            if (connections_.size() >= kConnectionLimit || open_for(peer.uid) >= kConnectionsPerUid) {
                // Not kept: the reply goes out whole into an empty socket, and the client reads
                // it even once this end is closed.
                (void)send_some(client.get(), busy_reply() + "\n");
                continue;
            }
            const std::uint64_t ticket = next_ticket_++;
            Connection& connection = connections_[ticket];
            connection.fd = std::move(client);
            connection.uid = peer.uid;
            connection.deadline = Clock::now() + kClientBound;
            ++per_uid_[peer.uid];
            // The client has most likely written its line already.
            progress(ticket);
        }
    }

    // Reads or writes what the connection is ready for.
    void progress(std::uint64_t ticket) {
        const auto it = connections_.find(ticket);
        if (it == connections_.end()) return;
        Connection& connection = it->second;
        if (!connection.reply.empty()) {
            send_reply(ticket);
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
                drop(ticket);  // gone without a request
                return;
            }
            break;  // the client has said all it will
        }
        std::string_view request = connection.received;
        if (const auto line_end = request.find('\n'); line_end != std::string_view::npos) {
            request = request.substr(0, line_end + 1);
        }
        answer(ticket, request);
    }

    void answer(std::uint64_t ticket, std::string_view request) {
        Connection& connection = connections_.at(ticket);
        if (!is_served_account(connection.uid, accounts_)) {
            set_reply(ticket, refusal_reply(served_accounts_text(accounts_) + " : uid " +
                                            text::format_unsigned(connection.uid) + " refusé"));
            return;
        }
        auto parsed = parse_pipe_request(request);
        if (auto* reply = std::get_if<std::string>(&parsed)) {
            set_reply(ticket, std::move(*reply));
        } else if (worker_.start(ticket, std::get<BacklightOperation>(parsed))) {
            connection.carried_out = true;
        } else {
            set_reply(ticket, busy_reply());
        }
    }

    void set_reply(std::uint64_t ticket, std::string reply) {
        Connection& connection = connections_.at(ticket);
        connection.carried_out = false;
        connection.reply = std::move(reply) + "\n";
        connection.deadline = Clock::now() + kClientBound;
        send_reply(ticket);
    }

    void send_reply(std::uint64_t ticket) {
        Connection& connection = connections_.at(ticket);
        const auto sent = send_some(connection.fd.get(), std::string_view(connection.reply).substr(connection.sent));
        if (sent) connection.sent += *sent;
        // Closing keeps what was sent for the client to read.
        if (!sent || connection.sent == connection.reply.size()) drop(ticket);
    }

    void take_finished() {
        std::uint64_t count = 0;
        (void)!::read(finished_.get(), &count, sizeof count);
        if (auto done = worker_.take_reply(); done && connections_.contains(done->first)) {
            set_reply(done->first, std::move(done->second));
        }
    }

    void drop_late() {
        const auto now = Clock::now();
        std::vector<std::uint64_t> late;
        for (const auto& [ticket, connection] : connections_) {
            if (!connection.carried_out && connection.deadline <= now) late.push_back(ticket);
        }
        for (const std::uint64_t ticket : late) drop(ticket);
    }

    std::size_t open_for(uid_t uid) const {
        const auto it = per_uid_.find(uid);
        return it == per_uid_.end() ? 0 : it->second;
    }

    void drop(std::uint64_t ticket) {
        const auto it = connections_.find(ticket);
        if (it == connections_.end()) return;
        if (--per_uid_[it->second.uid] == 0) per_uid_.erase(it->second.uid);
        connections_.erase(it);
    }

    // On a stop: the stop also ends a running script, whose client still gets its reply (within
    // the bound); the others are let go.
    void finish() {
        std::optional<std::uint64_t> served;
        for (const auto& [ticket, connection] : connections_) {
            if (connection.carried_out) served = ticket;
        }
        std::vector<std::uint64_t> others;
        for (const auto& [ticket, connection] : connections_) {
            if (ticket != served) others.push_back(ticket);
        }
        for (const std::uint64_t ticket : others) drop(ticket);
        if (!served) return;
        pollfd finished{finished_.get(), POLLIN, 0};
        while (worker_.busy() && connections_.contains(*served) && connections_.at(*served).carried_out) {
            if (::poll(&finished, 1, -1) < 0 && errno != EINTR) return;
            take_finished();
        }
        while (connections_.contains(*served)) {
            Connection& connection = connections_.at(*served);
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(connection.deadline - Clock::now()).count();
            if (left <= 0) break;
            pollfd writable{connection.fd.get(), POLLOUT, 0};
            if (::poll(&writable, 1, static_cast<int>(left)) < 0 && errno != EINTR) break;
            send_reply(*served);
        }
    }

    int listener_;
    int stop_fd_;
    LoginUidRange accounts_;
    std::map<std::uint64_t, Connection> connections_;
    std::unordered_map<uid_t, std::size_t> per_uid_;
    std::uint64_t next_ticket_ = 1;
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
