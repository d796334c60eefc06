// The test backlight service on a Unix socket in a temporary folder.
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "support/backlight_server.h"
#include "support/temp_dir.h"

namespace mirabex::testing {

struct TestBacklightServer::Impl {
    TempDir dir;
    std::string path;
    int listener = -1;
    int stop_pipe[2] = {-1, -1};
    std::string received;
    std::thread thread;

    void serve(ServerBehaviour behaviour, const std::string& reply) {
        const int client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) return;
        char buffer[512];
        while (received.find('\n') == std::string::npos) {
            const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            received.append(buffer, static_cast<std::size_t>(n));
        }
        switch (behaviour) {
            case ServerBehaviour::Reply:
                ::send(client, reply.data(), reply.size(), MSG_NOSIGNAL);
                break;
            case ServerBehaviour::ReplyInTwoWrites: {
                const std::size_t half = reply.size() / 2;
                ::send(client, reply.data(), half, MSG_NOSIGNAL);
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                ::send(client, reply.data() + half, reply.size() - half, MSG_NOSIGNAL);
                break;
            }
            case ServerBehaviour::CloseBeforeReply:
                break;
            case ServerBehaviour::Silent: {
                pollfd wait{stop_pipe[0], POLLIN, 0};
                ::poll(&wait, 1, -1);
                break;
            }
        }
        ::close(client);
    }
};

TestBacklightServer::TestBacklightServer(ServerBehaviour behaviour, std::string reply) : impl_(std::make_unique<Impl>()) {
    impl_->path = impl_->dir.path() + "/hal.sock";
    impl_->listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, impl_->path.c_str(), sizeof address.sun_path - 1);
    ::bind(impl_->listener, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    ::listen(impl_->listener, 1);
    if (::pipe(impl_->stop_pipe) != 0) impl_->stop_pipe[0] = impl_->stop_pipe[1] = -1;
    impl_->thread = std::thread([impl = impl_.get(), behaviour, reply = std::move(reply)] { impl->serve(behaviour, reply); });
}

TestBacklightServer::~TestBacklightServer() {
    if (impl_->stop_pipe[1] >= 0) (void)::write(impl_->stop_pipe[1], "x", 1);
    // Unblocks an accept that never got a client.
    ::shutdown(impl_->listener, SHUT_RDWR);
    if (impl_->thread.joinable()) impl_->thread.join();
    ::close(impl_->listener);
    for (const int fd : impl_->stop_pipe) {
        if (fd >= 0) ::close(fd);
    }
}

std::string TestBacklightServer::endpoint() const { return impl_->path; }

std::string TestBacklightServer::request() {
    if (impl_->thread.joinable()) impl_->thread.join();
    return impl_->received;
}

}  // namespace mirabex::testing
