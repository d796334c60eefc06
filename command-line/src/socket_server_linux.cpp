// The service on Linux: `mirabex --service` runs in the foreground as root and answers one
// request per connection on a Unix socket in a root-owned folder of /run. SIGTERM and SIGINT
// are the stop request.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <utility>

#include "linux/roots_linux.h"
#include "mirabex/hal/os_error.h"
#include "pipe_request.h"
#include "platform.h"
#include "service_backlight.h"
#include "service_names.h"

namespace mirabex::cli {

namespace {

using Clock = std::chrono::steady_clock;

// A client that sends nothing, or does not take its reply, holds the service this long at most.
constexpr std::chrono::milliseconds kClientBound{5000};

std::atomic<bool> stop_requested{false};
std::atomic<int> stop_signal_fd{-1};

extern "C" void on_stop_signal(int) {
    const int saved = errno;
    stop_requested.store(true);
    const int fd = stop_signal_fd.load();
    if (fd >= 0) {
        const char byte = 1;
        (void)!::write(fd, &byte, 1);
    }
    errno = saved;
}

class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

struct StopPipe {
    int read_end = -1;
    int write_end = -1;
};

enum class Wait { Ready, TimedOut, Stopped };

// Waits for `events` on the client, at most until `deadline`; a stop request ends the wait.
Wait wait_for_client(int client, short events, Clock::time_point deadline, int stop_fd) {
    for (;;) {
        if (stop_requested.load()) return Wait::Stopped;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) return Wait::TimedOut;
        std::array<pollfd, 2> fds{{{client, events, 0}, {stop_fd, POLLIN, 0}}};
        const int n = ::poll(fds.data(), fds.size(), static_cast<int>(left.count()) + 1);
        if (n < 0) {
            if (errno == EINTR) continue;
            return Wait::Stopped;
        }
        if (fds[1].revents != 0) return Wait::Stopped;
        if (fds[0].revents != 0) return Wait::Ready;
    }
}

// Who may ask, as on the Windows pipe: root and the people who log in. System accounts (uids
// below the first login uid) and nobody are refused, although the socket lets anyone connect.
constexpr uid_t kFirstLoginUid = 1000;
constexpr uid_t kNobodyUid = 65534;

bool peer_is_root_or_login_user(int client) {
    ucred peer{};
    socklen_t length = sizeof peer;
    if (::getsockopt(client, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || length != sizeof peer) return false;
    return peer.uid == 0 || (peer.uid >= kFirstLoginUid && peer.uid != kNobodyUid);
}

void serve_client(int client, int stop_fd, const BacklightActions& backlight) {
    if (!peer_is_root_or_login_user(client)) return;  // closed unserved
    // The request is one line: everything up to its line feed, the limit or the end of what the
    // client sends, however many reads it takes.
    std::array<char, kRequestLimit> buffer{};
    std::size_t received = 0;
    const auto read_deadline = Clock::now() + kClientBound;
    while (received < buffer.size() && std::memchr(buffer.data(), '\n', received) == nullptr) {
        const ssize_t n = ::recv(client, buffer.data() + received, buffer.size() - received, 0);
        if (n > 0) {
            received += static_cast<std::size_t>(n);
            continue;
        }
        if (n == 0) break;  // the client has said all it will
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) return;
        if (wait_for_client(client, POLLIN, read_deadline, stop_fd) != Wait::Ready) return;
    }
    if (received == 0) return;  // gone without a request
    std::string_view request(buffer.data(), received);
    if (const auto line_end = request.find('\n'); line_end != std::string_view::npos) request = request.substr(0, line_end + 1);
    std::string line = handle_pipe_request(request, backlight);
    line += '\n';
    std::string_view pending = line;
    const auto write_deadline = Clock::now() + kClientBound;
    while (!pending.empty()) {
        const ssize_t sent = ::send(client, pending.data(), pending.size(), MSG_NOSIGNAL);
        if (sent > 0) {
            pending.remove_prefix(static_cast<std::size_t>(sent));
            continue;
        }
        if (sent < 0 && errno == EINTR) continue;
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (wait_for_client(client, POLLOUT, write_deadline, stop_fd) != Wait::Ready) return;
            continue;
        }
        return;
    }
}

Result<int, std::string> open_listener(const std::string& folder, const std::string& path) {
    if (::mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) {
        return fail("dossier " + folder + " : " + hal::last_os_error_text());
    }
    // Only root may create the name, so nobody can stand in for the service.
    struct stat info{};
    if (::lstat(folder.c_str(), &info) != 0) return fail("dossier " + folder + " : " + hal::last_os_error_text());
    if (!S_ISDIR(info.st_mode) || info.st_uid != 0 || (info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        return fail("dossier " + folder + " : doit être un dossier de root fermé en écriture aux autres");
    }
    // Clients must be able to reach the socket whatever the umask or an older folder left.
    if (::chmod(folder.c_str(), 0755) != 0) return fail("dossier " + folder + " : " + hal::last_os_error_text());
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) return fail("chemin du socket trop long : " + path);
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);

    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return fail("socket : " + hal::last_os_error_text());
    Fd guard(fd);
    if (::lstat(path.c_str(), &info) == 0) {
        // A socket left by a service that ended badly is replaced; a live one is not.
        Fd probe(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        if (probe.get() >= 0 &&
            ::connect(probe.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
            return fail("un autre service répond déjà sur " + path);
        }
        ::unlink(path.c_str());
    }
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        return fail("socket " + path + " : " + hal::last_os_error_text());
    }
    // Every local user may ask; what they may ask is only the backlight. Requests are served one
    // at a time: with no backlog beyond the next client, further connects fail at once (as a
    // busy pipe does on Windows) and the client falls back to its own script.
    if (::chmod(path.c_str(), 0666) != 0 || ::listen(fd, 0) != 0) {
        const std::string cause = hal::last_os_error_text();
        ::unlink(path.c_str());
        return fail("socket " + path + " : " + cause);
    }
    return guard.release();
}

int refuse_start(const std::string& cause) {
    write_standard_error("erreur : démarrage du service refusé : " + cause + "\n");
    return 1;
}

}  // namespace

int run_service_dispatcher() {
    if (::geteuid() != 0) return refuse_start("le service s'exécute en root");
    const hal::linux_backend::LinuxRoots roots = hal::linux_backend::system_roots();
    const std::string folder = roots.run + "/" + std::string(kServiceSocketFolder);
    const std::string path = folder + "/" + std::string(kServiceSocketName);

    int stop_pipe[2];
    if (::pipe2(stop_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return refuse_start(hal::last_os_error_text());
    Fd stop_read(stop_pipe[0]), stop_write(stop_pipe[1]);
    stop_signal_fd.store(stop_write.get());
    struct sigaction action{};
    action.sa_handler = on_stop_signal;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
    ::signal(SIGPIPE, SIG_IGN);

    auto opened = open_listener(folder, path);
    if (!opened) return refuse_start(opened.error());
    Fd listener(*opened);
    // A stop request also ends a script that is running for a client.
    const BacklightActions backlight = service_backlight_actions(service_script_options(stop_read.get()));

    while (!stop_requested.load()) {
        std::array<pollfd, 2> fds{{{listener.get(), POLLIN, 0}, {stop_read.get(), POLLIN, 0}}};
        if (::poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (fds[1].revents != 0) break;
        if (!(fds[0].revents & POLLIN)) continue;
        const int client = ::accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (client < 0) continue;
        Fd connection(client);
        serve_client(client, stop_read.get(), backlight);
    }
    ::unlink(path.c_str());
    stop_signal_fd.store(-1);
    return 0;
}

}  // namespace mirabex::cli
