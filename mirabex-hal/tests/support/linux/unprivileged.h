// Runs a piece of a test as an ordinary user: root may open any file, so what a user is refused
// can only be seen from a process that has given root up.
#pragma once

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <string>

#include "support/linux/bounded_wait.h"

namespace mirabex::testing {

// In a child just forked: becomes `uid` (with that number as its only group), or ends the child
// with 126 when it cannot, so that nothing meant for another user runs as root.
inline void become_user(uid_t uid) {
    if (::setgroups(0, nullptr) != 0 || ::setgid(uid) != 0 || ::setuid(uid) != 0) ::_exit(126);
}

// Everything readable from `fd` until its end, or what came within `bound`; `fd` is closed.
inline std::string read_to_end(int fd, std::chrono::milliseconds bound = kChildBound) {
    std::string text;
    read_each_to_end({fd}, {&text}, BoundClock::now() + bound);
    return text;
}

// `step` in a child that `enter` made what it must be first (another user, mounts of its own;
// `enter` ends the child with 126 when it cannot); its text, or nullopt when the fork failed, or
// the child could not be made so, did not end well or had not ended within the bound (it is
// killed then).
inline std::optional<std::string> run_in_child(const std::function<void()>& enter,
                                               const std::function<std::string()>& step) {
    int pipe_ends[2];
    if (::pipe(pipe_ends) != 0) return std::nullopt;
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(pipe_ends[0]);
        ::close(pipe_ends[1]);
        return std::nullopt;
    }
    if (pid == 0) {
        ::close(pipe_ends[0]);
        enter();
        const std::string text = step();
        (void)!::write(pipe_ends[1], text.data(), text.size());
        ::_exit(0);
    }
    ::close(pipe_ends[1]);
    const auto deadline = BoundClock::now() + kChildBound;
    std::string text;
    read_each_to_end({pipe_ends[0]}, {&text}, deadline);
    const std::optional<int> status = wait_for_child_until(pid, deadline);
    if (!status || !WIFEXITED(*status) || WEXITSTATUS(*status) != 0) return std::nullopt;
    return text;
}

// `step` in a child running as `uid`.
inline std::optional<std::string> run_as(uid_t uid, const std::function<std::string()>& step) {
    return run_in_child([uid] { become_user(uid); }, step);
}

// `step` in a child running as nobody when the test runs as root, in this process otherwise.
inline std::optional<std::string> run_unprivileged(const std::function<std::string()>& step) {
    if (::geteuid() != 0) return step();
    return run_as(65534, step);
}

}  // namespace mirabex::testing
