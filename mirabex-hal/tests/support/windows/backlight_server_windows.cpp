// The test backlight service on a named pipe of its own name (one instance, byte mode).
#include <windows.h>

#include <atomic>
#include <thread>
#include <utility>

#include "support/backlight_server.h"

namespace mirabex::testing {

// serve() fills `received` on `thread`, and request() joins that thread before it reads the text,
// so the two share it without a lock.
struct TestBacklightServer::Impl {
    std::string name;
    HANDLE pipe = INVALID_HANDLE_VALUE;
    HANDLE own_client = INVALID_HANDLE_VALUE;  // holds the one instance until make_room()
    HANDLE stop = nullptr;
    HANDLE room = nullptr;
    std::string received;
    std::thread thread;

    void serve(ServerBehaviour behaviour, const std::string& reply) {
        if (behaviour == ServerBehaviour::ReplyOnceRoomIsMade) {
            // With both events set the wait reports the lower index, so room wins over stop. Stop
            // alone gives WAIT_OBJECT_0 + 1 and the thread leaves without serving anyone.
            HANDLE woken[] = {room, stop};
            if (WaitForMultipleObjects(2, woken, FALSE, INFINITE) != WAIT_OBJECT_0) return;
            // Drops own_client from the instance. Otherwise the connect below would report
            // ERROR_PIPE_CONNECTED and the loop would read from our own idle client.
            DisconnectNamedPipe(pipe);
        }
        // A client may open the pipe before this call, since it exists from the constructor on.
        // ERROR_PIPE_CONNECTED then means a client is there, not a failure.
        if (!ConnectNamedPipe(pipe, nullptr) && GetLastError() != ERROR_PIPE_CONNECTED) return;
        DWORD written = 0;
        if (behaviour == ServerBehaviour::AnswerUnread) {
            WriteFile(pipe, reply.data(), static_cast<DWORD>(reply.size()), &written, nullptr);
            // The exchange leaves the invalid value behind, so that the destructor does not close
            // the handle a second time.
            CloseHandle(std::exchange(pipe, INVALID_HANDLE_VALUE));
            return;
        }
        char buffer[512];
        // Byte mode keeps no message boundaries: a request may come in several reads, and only the
        // newline ends it. A client that leaves early ends the loop too, with the partial text
        // kept.
        while (received.find('\n') == std::string::npos) {
            DWORD n = 0;
            if (!ReadFile(pipe, buffer, sizeof buffer, &n, nullptr) || n == 0) break;
            received.append(buffer, n);
        }
        switch (behaviour) {
            case ServerBehaviour::Reply:
            case ServerBehaviour::ReplyOnceRoomIsMade:
                WriteFile(pipe, reply.data(), static_cast<DWORD>(reply.size()), &written, nullptr);
                // Waits until the client has read the reply, because the disconnect below discards
                // what is still unread.
                FlushFileBuffers(pipe);
                break;
            case ServerBehaviour::ReplyInTwoWrites: {
                // An odd size puts the extra byte in the second write: 5 bytes go as 2, then 3.
                const DWORD half = static_cast<DWORD>(reply.size() / 2);
                WriteFile(pipe, reply.data(), half, &written, nullptr);
                Sleep(100);
                WriteFile(pipe, reply.data() + half, static_cast<DWORD>(reply.size()) - half, &written, nullptr);
                FlushFileBuffers(pipe);
                break;
            }
            case ServerBehaviour::CloseBeforeReply:
            case ServerBehaviour::AnswerUnread:
                break;
            case ServerBehaviour::Silent:
                WaitForSingleObject(stop, INFINITE);
                break;
        }
        DisconnectNamedPipe(pipe);
    }
};

TestBacklightServer::TestBacklightServer(ServerBehaviour behaviour, std::string reply) : impl_(std::make_unique<Impl>()) {
    static std::atomic<int> counter{0};
    impl_->name = "\\\\.\\pipe\\mirabex-test-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(counter++);
    // Created before the thread starts, so a client can open endpoint() as soon as the constructor
    // returns.
    impl_->pipe = CreateNamedPipeA(impl_->name.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT,
                                   1, 4096, 4096, 0, nullptr);
    // Manual-reset events: once set they stay set, even if the thread comes to wait on them later.
    impl_->stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    impl_->room = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (behaviour == ServerBehaviour::ReplyOnceRoomIsMade) {
        impl_->own_client = CreateFileA(impl_->name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    }
    // The thread holds a bare pointer to Impl, which stays valid because the destructor joins
    // before impl_ goes.
    impl_->thread = std::thread([impl = impl_.get(), behaviour, reply = std::move(reply)] { impl->serve(behaviour, reply); });
}

TestBacklightServer::~TestBacklightServer() {
    SetEvent(impl_->stop);
    if (impl_->thread.joinable()) {
        // A connect that never got a client: a client of our own ends it.
        HANDLE self = CreateFileA(impl_->name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        // Closing at once makes the read in serve() fail, so the thread does not wait for a
        // request line.
        if (self != INVALID_HANDLE_VALUE) CloseHandle(self);
        impl_->thread.join();
    }
    if (impl_->pipe != INVALID_HANDLE_VALUE) CloseHandle(impl_->pipe);
    if (impl_->own_client != INVALID_HANDLE_VALUE) CloseHandle(impl_->own_client);
    CloseHandle(impl_->stop);
    CloseHandle(impl_->room);
}

void TestBacklightServer::make_room() { SetEvent(impl_->room); }

std::uint64_t this_thread_number() { return GetCurrentThreadId(); }

bool waits_for_room(std::uint64_t) {
    Sleep(300);
    return true;
}

std::string TestBacklightServer::endpoint() const { return impl_->name; }

// Returns once the exchange is over. A Silent server's thread ends only when the destructor sets
// stop, so this is for the other behaviours.
std::string TestBacklightServer::request() {
    if (impl_->thread.joinable()) impl_->thread.join();
    return impl_->received;
}

}  // namespace mirabex::testing
