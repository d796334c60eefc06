// The test backlight service on a Unix socket in a temporary folder.
#include <poll.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <utility>

#include "support/backlight_server.h"
#include "support/temp_dir.h"

namespace mirabex::testing {

// A background thread serves at most one test client: it accepts, reads up to a line feed, then
// answers as the chosen behaviour says. The constructor binds and listens before it starts that
// thread, so a client may connect once the object exists. The received text passes from the thread
// to the test without a lock, because it is read only after a join. Two pipes steer the thread:
// one lets it make room, the other ends a silent connection.
struct TestBacklightServer::Impl {
    TempDir dir;
    std::string path;
    int listener = -1;
    int own_client = -1;  // holds the one place until make_room()
    int stop_pipe[2] = {-1, -1};
    int room_pipe[2] = {-1, -1};
    std::string received;
    std::thread thread;

    void serve(ServerBehaviour behaviour, const std::string& reply) {
        // The byte from make_room() lets the thread accept and drop the server's own client, which
        // frees the queue for the real one; the destructor closes the write end instead, so the
        // read gives 0 and the thread ends.
        if (behaviour == ServerBehaviour::ReplyOnceRoomIsMade) {
            char byte = 0;
            if (::read(room_pipe[0], &byte, 1) != 1) return;
            ::close(::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC));
        }
        const int client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) return;
        if (behaviour == ServerBehaviour::AnswerUnread) {
            ::send(client, reply.data(), reply.size(), MSG_NOSIGNAL);
            ::close(client);
            return;
        }
        char buffer[512];
        // A request may arrive in pieces; a client that closes early ends the loop, and what came
        // so far is kept.
        while (received.find('\n') == std::string::npos) {
            const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            received.append(buffer, static_cast<std::size_t>(n));
        }
        switch (behaviour) {
            case ServerBehaviour::Reply:
            case ServerBehaviour::ReplyOnceRoomIsMade:
                ::send(client, reply.data(), reply.size(), MSG_NOSIGNAL);
                break;
            case ServerBehaviour::ReplyInTwoWrites: {
                // A 7-byte reply goes out as 3 bytes and then 4.
                const std::size_t half = reply.size() / 2;
                ::send(client, reply.data(), half, MSG_NOSIGNAL);
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                ::send(client, reply.data() + half, reply.size() - half, MSG_NOSIGNAL);
                break;
            }
            case ServerBehaviour::CloseBeforeReply:
            case ServerBehaviour::AnswerUnread:
                break;
            // The connection stays open without an answer until the destructor writes to the stop
            // pipe, so a request() before that would keep waiting.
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
    if (behaviour == ServerBehaviour::ReplyOnceRoomIsMade) {
        // A backlog of one connection, which its own client takes.
        ::listen(impl_->listener, 0);
        impl_->own_client = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        ::connect(impl_->own_client, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    } else {
        ::listen(impl_->listener, 1);
    }
    if (::pipe(impl_->stop_pipe) != 0) impl_->stop_pipe[0] = impl_->stop_pipe[1] = -1;
    if (::pipe(impl_->room_pipe) != 0) impl_->room_pipe[0] = impl_->room_pipe[1] = -1;
    // The thread holds a plain pointer to the Impl, which stays valid because the destructor joins
    // before the Impl is freed.
    impl_->thread = std::thread([impl = impl_.get(), behaviour, reply = std::move(reply)] { impl->serve(behaviour, reply); });
}

// Each place where the thread can block is released before the join, and descriptors the thread
// may still use are closed only after it.
TestBacklightServer::~TestBacklightServer() {
    if (impl_->stop_pipe[1] >= 0) (void)::write(impl_->stop_pipe[1], "x", 1);
    if (impl_->room_pipe[1] >= 0) ::close(std::exchange(impl_->room_pipe[1], -1));
    // Unblocks an accept that never got a client.
    ::shutdown(impl_->listener, SHUT_RDWR);
    if (impl_->thread.joinable()) impl_->thread.join();
    ::close(impl_->listener);
    for (const int fd : {impl_->stop_pipe[0], impl_->stop_pipe[1], impl_->room_pipe[0], impl_->own_client}) {
        if (fd >= 0) ::close(fd);
    }
}

void TestBacklightServer::make_room() {
    if (impl_->room_pipe[1] >= 0) (void)!::write(impl_->room_pipe[1], "x", 1);
}

std::uint64_t this_thread_number() { return static_cast<std::uint64_t>(::gettid()); }

// The kernel's file starts with the number of the system call a thread is blocked in, or with
// "running", which does not parse as a number. The 10000 looks, 1 ms apart, give the thread at
// least ten seconds to block in connect.
bool waits_for_room(std::uint64_t thread) {
    const std::string calls = "/proc/self/task/" + std::to_string(thread) + "/syscall";
    for (int look = 0; look < 10000; ++look) {
        std::ifstream call(calls);
        if (long number = -1; call >> number && number == SYS_connect) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

std::string TestBacklightServer::endpoint() const { return impl_->path; }

std::string TestBacklightServer::request() {
    // The join makes the text complete; a second call finds nothing to join and returns the same
    // text.
    if (impl_->thread.joinable()) impl_->thread.join();
    return impl_->received;
}

}  // namespace mirabex::testing
