// A one-connection stand-in for the backlight service, on the platform's own transport (named
// pipe or Unix socket), served by a thread of the test process.
#pragma once

#include <memory>
#include <string>

namespace mirabex::testing {

enum class ServerBehaviour {
    Reply,             // reads the request line, writes the reply at once
    ReplyInTwoWrites,  // the reply in two pieces, a moment apart
    CloseBeforeReply,  // reads the request, closes without a byte
    Silent,            // reads the request and waits until the server is destroyed
};

class TestBacklightServer {
public:
    TestBacklightServer(ServerBehaviour behaviour, std::string reply);
    ~TestBacklightServer();
    TestBacklightServer(const TestBacklightServer&) = delete;
    TestBacklightServer& operator=(const TestBacklightServer&) = delete;

    std::string endpoint() const;
    // The request bytes received; waits for the connection to be over.
    std::string request();

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace mirabex::testing
