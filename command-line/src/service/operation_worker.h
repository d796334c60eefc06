// Carries out the service's backlight operations one at a time, on a thread of its own, so that
// the connection loop goes on answering everyone else while a script runs.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "service/pipe_request.h"

namespace mirabex::cli {

class OperationWorker {
public:
    // `finished` is called on the worker's thread each time an operation's reply is ready: it
    // wakes the loop (a descriptor or an event), which then takes the reply.
    OperationWorker(BacklightActions backlight, std::function<void()> finished);
    // Waits for the operation under way, if any.
    ~OperationWorker();
    OperationWorker(const OperationWorker&) = delete;
    OperationWorker& operator=(const OperationWorker&) = delete;

    // Hands `operation` over on behalf of `ticket`; false, and nothing done, while another one
    // is under way or its reply has not been taken yet.
    bool start(std::uint64_t ticket, const BacklightOperation& operation);
    // The ticket and reply of the finished operation, once; nullopt while it runs or when idle.
    std::optional<std::pair<std::uint64_t, std::string>> take_reply();
    // An operation was handed over and its reply not taken yet.
    bool busy() const;

private:
    void run(std::stop_token stop);

    BacklightActions backlight_;
    std::function<void()> finished_;
    mutable std::mutex mutex_;
    std::condition_variable_any wake_;
    std::optional<std::pair<std::uint64_t, BacklightOperation>> pending_;
    std::optional<std::pair<std::uint64_t, std::string>> reply_;
    bool busy_ = false;
    std::jthread thread_;  // last: it stops and joins before the members it uses go
};

}  // namespace mirabex::cli
