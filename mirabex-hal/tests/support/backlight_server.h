// A one-connection stand-in for the backlight service, on the platform's own transport (named
// pipe or Unix socket), served by a thread of the test process.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace mirabex::testing {

enum class ServerBehaviour {
    Reply,             // reads the request line, writes the reply at once
    ReplyInTwoWrites,  // the reply in two pieces, a moment apart
    CloseBeforeReply,  // reads the request, closes without a byte
    Silent,            // reads the request and waits until the server is destroyed
    // Writes the reply without reading the request and closes its end at once, as the service
    // does with a client it has no room for.
    AnswerUnread,
    // Its one place (the listener's backlog, the pipe's one instance) is taken by a client of its
    // own until make_room(); then it serves the next client as Reply does.
    ReplyOnceRoomIsMade,
};

class TestBacklightServer {
public:
    TestBacklightServer(ServerBehaviour behaviour, std::string reply);
    ~TestBacklightServer();
    TestBacklightServer(const TestBacklightServer&) = delete;
    TestBacklightServer& operator=(const TestBacklightServer&) = delete;

    std::string endpoint() const;
    // ReplyOnceRoomIsMade: lets its own client go, so that the next one can come in.
    void make_room();
    // The request bytes received; waits for the connection to be over.
    std::string request();

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

// The calling thread, as waits_for_room() knows it.
std::uint64_t this_thread_number();
// Blocks until thread `thread` of this process has tried to reach a server with no room and
// waits for some (on Linux, it is in its connect call; under wine, which does not show it, it has
// had a head start of 300 ms); false when it never did.
bool waits_for_room(std::uint64_t thread);

}  // namespace mirabex::testing
