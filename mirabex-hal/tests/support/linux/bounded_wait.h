// Waits of the tests on what another process does (its end, what it writes), each with a bound
// of its own: a fault that keeps the other process going fails the test at the bound instead of
// hanging it until the test runner's own timeout.
#pragma once

#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace mirabex::testing {

// Far beyond what any program or step of the tests takes on a loaded machine.
inline constexpr std::chrono::milliseconds kChildBound = std::chrono::seconds(60);

using BoundClock = std::chrono::steady_clock;

inline int milliseconds_until(BoundClock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - BoundClock::now()).count();
    return left <= 0 ? 0 : static_cast<int>(std::min<long long>(left, 1000));
}

// The wait status of the child `pid` once it has ended, or nullopt when it still ran at
// `deadline`: it is killed then and reaped. Only the child: what it started goes on to its own
// end, as the tests' children lead no group of their own (theirs is the test's).
inline std::optional<int> wait_for_child_until(pid_t pid, BoundClock::time_point deadline) {
    const int ended = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    for (;;) {
        int status = 0;
        const pid_t reaped = ::waitpid(pid, &status, WNOHANG);
        if (reaped == pid) {
            if (ended >= 0) ::close(ended);
            return status;
        }
        if (reaped < 0 && errno != EINTR) break;
        if (BoundClock::now() >= deadline) {
            ::kill(pid, SIGKILL);
            while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
            }
            break;
        }
        if (ended >= 0) {
            pollfd entry{ended, POLLIN, 0};
            ::poll(&entry, 1, milliseconds_until(deadline));
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    if (ended >= 0) ::close(ended);
    return std::nullopt;
}

inline std::optional<int> wait_for_child(pid_t pid, std::chrono::milliseconds bound = kChildBound) {
    return wait_for_child_until(pid, BoundClock::now() + bound);
}

// SIGTERM to the child `pid`, then its wait status as wait_for_child gives it: a child that no
// longer ends on its stop request is killed at `bound`, and the test fails instead of waiting.
inline std::optional<int> stop_child(pid_t pid, std::chrono::milliseconds bound) {
    ::kill(pid, SIGTERM);
    return wait_for_child(pid, bound);
}

// Everything readable from each of `fds` until its end or `deadline`, whichever comes first;
// the descriptors are closed. False when the deadline came first, or the wait itself failed.
inline bool read_each_to_end(const std::vector<int>& fds, std::vector<std::string*> texts,
                             BoundClock::time_point deadline) {
    std::vector<pollfd> open;
    for (const int fd : fds) open.push_back({fd, POLLIN, 0});
    std::vector<std::string*> into = std::move(texts);
    bool whole = true;
    while (!open.empty()) {
        const int wait = milliseconds_until(deadline);
        if (wait == 0) {
            whole = false;
            break;
        }
        if (::poll(open.data(), open.size(), wait) < 0) {
            if (errno == EINTR) continue;
            whole = false;
            break;
        }
        for (std::size_t i = open.size(); i-- > 0;) {
            if (open[i].revents == 0) continue;
            char buffer[4096];
            const ssize_t n = ::read(open[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                into[i]->append(buffer, static_cast<std::size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                ::close(open[i].fd);
                open.erase(open.begin() + static_cast<std::ptrdiff_t>(i));
                into.erase(into.begin() + static_cast<std::ptrdiff_t>(i));
            }
        }
    }
    for (const pollfd& entry : open) ::close(entry.fd);
    return whole;
}

}  // namespace mirabex::testing
