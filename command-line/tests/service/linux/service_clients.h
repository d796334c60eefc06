// Raw clients of the Linux service, and the loads other users put on it (silent connections,
// reads back to back or taking turns, connections opened and closed at once), for its tests and
// its measures.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "support/linux/bounded_wait.h"
#include "support/linux/unprivileged.h"

namespace mirabex::testing {

// Connects, waiting up to `wait` for room in the backlog as the library's client does (by
// default not at all); the socket then blocks, with the tests' bound for a child on each read
// (a write the test holds back is answered only once it lets it go). nullopt when the service
// could not be reached.
inline std::optional<int> connect_to(const std::string& path, std::chrono::milliseconds wait = {}) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | (wait.count() > 0 ? 0 : SOCK_NONBLOCK), 0);
    const timeval bound{static_cast<time_t>(wait.count() / 1000), static_cast<suseconds_t>(wait.count() % 1000 * 1000)};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &bound, sizeof bound);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return std::nullopt;
    }
    ::fcntl(fd, F_SETFL, 0);
    timeval timeout{std::chrono::duration_cast<std::chrono::seconds>(kChildBound).count(), 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    return fd;
}

// Everything the service sends until it closes. A read that waited out its bound ends what came
// with a mark, so that a connection the service never let go is not taken for one it closed.
inline std::string read_reply(int fd) {
    std::string reply;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n > 0) {
            reply.append(buffer, static_cast<std::size_t>(n));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) reply += "[still open at the bound]";
            return reply;
        }
    }
}

// One connection (made as connect_to makes it): the request, then everything until the service
// closes. nullopt when the service could not be reached.
inline std::optional<std::string> request_once(const std::string& path, std::string_view request,
                                               std::chrono::milliseconds wait = {}) {
    const auto fd = connect_to(path, wait);
    if (!fd) return std::nullopt;
    (void)!::send(*fd, request.data(), request.size(), MSG_NOSIGNAL);
    std::string reply = read_reply(*fd);
    ::close(*fd);
    return reply;
}

// Processes that work on the service as other users until they are ended (with this object);
// each says once that it is under way, and the caller waits for all of them to have said it.
class ServiceLoad {
public:
    using UnderWay = std::function<void()>;

    ServiceLoad() {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0) std::abort();
        said_ = ends[0];
        say_ = ends[1];
    }
    ~ServiceLoad() {
        for (const pid_t pid : pids_) ::kill(pid, SIGKILL);
        for (const pid_t pid : pids_) ::waitpid(pid, nullptr, 0);
        ::close(said_);
        ::close(say_);
    }
    ServiceLoad(const ServiceLoad&) = delete;
    ServiceLoad& operator=(const ServiceLoad&) = delete;

    // `work` runs in a child as `uid` and calls its argument once it is under way.
    void spawn(uid_t uid, const std::function<void(const UnderWay&)>& work) {
        const pid_t pid = ::fork();
        if (pid < 0) std::abort();
        if (pid == 0) {
            become_user(uid);
            bool said = false;
            work([&] {
                if (!said) (void)!::write(say_, "x", 1);
                said = true;
            });
            ::_exit(0);
        }
        pids_.push_back(pid);
    }

    // Until every process said it is under way; false when one ended before it did, or had not
    // said it within `bound`.
    bool wait_under_way(std::chrono::milliseconds bound = std::chrono::seconds(30)) {
        ::close(std::exchange(say_, -1));  // so that the read ends if every child has gone
        const auto end = std::chrono::steady_clock::now() + bound;
        for (std::size_t seen = 0; seen < pids_.size(); ++seen) {
            pollfd entry{said_, POLLIN, 0};
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            if (left.count() <= 0 || ::poll(&entry, 1, static_cast<int>(left.count())) != 1) return false;
            char byte = 0;
            if (::read(said_, &byte, 1) != 1) return false;
        }
        return true;
    }

    // Keeps up to `count` silent connections as each of `uids`, opening again at once those the
    // service lets go (or answers); under way once each has opened what it could.
    void silent(const std::string& path, const std::vector<uid_t>& uids, std::size_t count) {
        for (const uid_t uid : uids) {
            spawn(uid, [path, count](const UnderWay& under_way) {
                std::vector<int> open;
                for (;;) {
                    while (open.size() < count) {
                        const auto fd = connect_to(path);
                        if (!fd) break;
                        open.push_back(*fd);
                    }
                    under_way();
                    std::vector<pollfd> entries;
                    for (const int fd : open) entries.push_back({fd, POLLIN, 0});
                    // (Connections the backlog had no room for are tried again a moment later.)
                    ::poll(entries.data(), entries.size(), open.size() < count ? 10 : -1);
                    for (const pollfd& entry : entries) {
                        if (entry.revents == 0) continue;
                        ::close(entry.fd);
                        open.erase(std::find(open.begin(), open.end(), entry.fd));
                    }
                }
            });
        }
    }

    // `request` back to back from `threads` threads as `uid`; under way once a reply came.
    void back_to_back(const std::string& path, uid_t uid, int threads, const std::string& request) {
        spawn(uid, [path, threads, request](const UnderWay& under_way) {
            std::once_flag answered;
            std::vector<std::thread> clients;
            for (int i = 0; i < threads; ++i) {
                clients.emplace_back([&] {
                    for (;;) {
                        if (!request_once(path, request).value_or("").empty()) std::call_once(answered, under_way);
                    }
                });
            }
            for (auto& client : clients) client.join();
        });
    }

    // `uids` taking turns at one `request` every `period` in all, each in its own process: the
    // k-th of n asks at k, n + k, 2n + k... periods from now, and a turn its previous request
    // overran is left out. Under way once each has had a reply.
    void relay(const std::string& path, const std::vector<uid_t>& uids, std::chrono::milliseconds period,
               const std::string& request) {
        const auto start = std::chrono::steady_clock::now();
        const auto round = period * static_cast<long>(uids.size());
        for (std::size_t k = 0; k < uids.size(); ++k) {
            const auto first = start + period * static_cast<long>(k);
            spawn(uids[k], [path, request, first, round](const UnderWay& under_way) {
                for (auto turn = first;; turn += round) {
                    const auto now = std::chrono::steady_clock::now();
                    if (turn < now) continue;
                    std::this_thread::sleep_until(turn);
                    if (!request_once(path, request).value_or("").empty()) under_way();
                }
            });
        }
    }

    // Connections opened and closed at once, in a loop, from `processes` processes as `uid`.
    void churn(const std::string& path, uid_t uid, int processes) {
        for (int i = 0; i < processes; ++i) {
            spawn(uid, [path](const UnderWay& under_way) {
                for (;;) {
                    if (const auto fd = connect_to(path)) ::close(*fd);
                    under_way();
                }
            });
        }
    }

private:
    int said_ = -1;
    int say_ = -1;
    std::vector<pid_t> pids_;
};

}  // namespace mirabex::testing
