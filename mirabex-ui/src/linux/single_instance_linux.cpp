// The single instance on Linux: flock on `<name>.lock` in the user's runtime folder (the
// kernel drops it with the process, so a crash leaves no stale lock) and a listening socket
// `<name>.socket` beside it, on which a later start sends "activate\n".
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "core/system/single_instance.h"
#include "linux/runtime_folder_linux.h"
#include "linux/unix_socket_linux.h"
#include "mirabex/os/unique_fd.h"

namespace mirabex::ui {
namespace {

constexpr std::string_view kActivate = "activate\n";

using Fd = os::UniqueFd;

using linux_port::unix_socket_address;

// One bound for the whole message: a peer that connects and then says nothing, or sends it a
// byte at a time, holds the listener (and every later start behind it) up for at most this.
constexpr std::chrono::milliseconds kReadBound{1000};

bool read_activation(int connection) {
    const auto deadline = std::chrono::steady_clock::now() + kReadBound;
    // Only this user's own programs may ask, whatever the folder's rights.
    ucred peer{};
    socklen_t size = sizeof peer;
    if (::getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != ::geteuid()) return false;
    char buffer[16];
    std::size_t have = 0;
    while (have < kActivate.size()) {
        // Checked before every read, bytes waiting or not: however the peer spreads its bytes,
        // it gets the bound in all.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd ready{connection, POLLIN, 0};
        const int rc = ::poll(&ready, 1, static_cast<int>(left.count()));
        if (rc < 0 && errno == EINTR) continue;
        if (rc <= 0) return false;
        const ssize_t n = ::read(connection, buffer + have, sizeof buffer - have);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) break;
        have += static_cast<std::size_t>(n);
    }
    return std::string_view(buffer, have) == kActivate;
}

// A later start: tells the running instance to show itself, trying as long as the settings
// say (the instance may hold the lock but not listen yet).
void ask_running_instance(const std::filesystem::path& socket_path, const InstanceSettings& settings) {
    const auto address = unix_socket_address(socket_path);
    if (!address) return;
    for (int attempt = 0; attempt < settings.tries; ++attempt) {
        Fd client(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
        if (client.valid() &&
            ::connect(client.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) == 0) {
            // Ten bytes into an empty socket buffer: a non-blocking send takes them whole.
            if (::send(client.get(), kActivate.data(), kActivate.size(), MSG_NOSIGNAL) ==
                static_cast<ssize_t>(kActivate.size())) {
                return;
            }
        }
        std::this_thread::sleep_for(settings.pause);
    }
}

}  // namespace

struct SingleInstanceGuard::State {
    Fd lock;
    Fd listener;
    Fd wake;  // an eventfd that ends the listening thread
    std::filesystem::path socket_path;

    std::mutex mutex;  // guards the two below
    std::function<void()> handler;
    bool pending = false;

    std::thread thread;

    void listen_loop() {
        for (;;) {
            pollfd fds[2] = {{listener.get(), POLLIN, 0}, {wake.get(), POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0) {
                if (errno == EINTR) continue;
                return;
            }
            if (fds[1].revents != 0) return;
            if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) return;
            if ((fds[0].revents & POLLIN) == 0) continue;
            // Closed only once its request is dealt with (the handler has run): whoever waits for
            // the close knows the request was seen.
            Fd connection(::accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC));
            if (!connection.valid() || !read_activation(connection.get())) continue;
            std::function<void()> to_call;
            {
                std::lock_guard hold(mutex);
                if (handler) {
                    to_call = handler;
                } else {
                    pending = true;
                }
            }
            if (to_call) to_call();
        }
    }

    ~State() {
        if (thread.joinable()) {
            const std::uint64_t one = 1;
            (void)!::write(wake.get(), &one, sizeof one);
            thread.join();
        }
        // Still holding the lock: the socket is ours to remove.
        if (listener.valid()) ::unlink(socket_path.c_str());
    }
};

SingleInstanceGuard::SingleInstanceGuard(Answer answer, std::unique_ptr<State> state) noexcept
    : answer_(answer), state_(std::move(state)) {}
SingleInstanceGuard::SingleInstanceGuard(SingleInstanceGuard&&) noexcept = default;
SingleInstanceGuard& SingleInstanceGuard::operator=(SingleInstanceGuard&&) noexcept = default;
SingleInstanceGuard::~SingleInstanceGuard() = default;

bool SingleInstanceGuard::guarded() const noexcept { return state_ != nullptr && state_->lock.valid(); }

SingleInstanceGuard SingleInstanceGuard::acquire(const InstanceSettings& settings) {
    std::filesystem::path folder = settings.runtime_folder;
    if (folder.empty()) {
        auto runtime = linux_port::user_runtime_folder(process_environment());
        if (!runtime) return {Answer::FirstInstance, nullptr};
        folder = std::move(*runtime);
    }
    auto state = std::make_unique<State>();
    const std::filesystem::path lock_path = folder / (settings.name + ".lock");
    state->socket_path = folder / (settings.name + ".socket");

    state->lock = Fd(::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0600));
    if (!state->lock.valid()) return {Answer::FirstInstance, nullptr};
    int rc;
    do {
        rc = ::flock(state->lock.get(), LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        if (errno != EWOULDBLOCK) return {Answer::FirstInstance, nullptr};
        state->lock.close();
        ask_running_instance(state->socket_path, settings);
        return {Answer::AnotherInstance, nullptr};
    }

    // Guarded from here on; the socket only lets later starts reach this instance.
    const auto address = unix_socket_address(state->socket_path);
    state->wake = Fd(::eventfd(0, EFD_CLOEXEC));
    Fd listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (address && state->wake.valid() && listener.valid()) {
        // A socket left by an instance that crashed: the lock says nobody listens on it.
        ::unlink(state->socket_path.c_str());
        if (::bind(listener.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) == 0 &&
            ::listen(listener.get(), 8) == 0) {
            state->listener = std::move(listener);
            state->thread = std::thread([raw = state.get()] { raw->listen_loop(); });
        }
    }
    return {Answer::FirstInstance, std::move(state)};
}

void SingleInstanceGuard::on_activate(std::function<void()> handler) {
    if (!state_) return;
    bool deliver = false;
    {
        std::lock_guard hold(state_->mutex);
        state_->handler = handler;
        deliver = std::exchange(state_->pending, false) && handler;
    }
    if (deliver) handler();
}

}  // namespace mirabex::ui
