// The service's one worker thread for backlight operations.
#include "service/operation_worker.h"

namespace mirabex::cli {

OperationWorker::OperationWorker(BacklightActions backlight, std::function<void()> finished)
    : backlight_(std::move(backlight)), finished_(std::move(finished)), thread_([this](std::stop_token stop) { run(stop); }) {}

OperationWorker::~OperationWorker() {
    // The stop token itself wakes the wait in run(), so no notify is needed. Until the join
    // returns, finished_ may still be called, so whatever it uses must outlive this object.
    thread_.request_stop();
    thread_.join();
}

bool OperationWorker::start(std::uint64_t ticket, const BacklightOperation& operation) {
    {
        std::lock_guard lock(mutex_);
        // busy_ lasts from here until take_reply(), not just until the script ends, so neither
        // pending_ nor an untaken reply_ is ever overwritten.
        if (busy_) return false;
        busy_ = true;
        pending_.emplace(ticket, operation);
    }
    wake_.notify_one();
    return true;
}

std::optional<std::pair<std::uint64_t, std::string>> OperationWorker::take_reply() {
    std::lock_guard lock(mutex_);
    if (!reply_) return std::nullopt;
    auto reply = std::exchange(reply_, std::nullopt);
    busy_ = false;
    return reply;
}

bool OperationWorker::busy() const {
    std::lock_guard lock(mutex_);
    return busy_;
}

void OperationWorker::run(std::stop_token stop) {
    for (;;) {
        std::pair<std::uint64_t, BacklightOperation> job;
        {
            std::unique_lock lock(mutex_);
            // A stop leaves only once the handed-over operation is done: its client gets a reply.
            if (!wake_.wait(lock, stop, [this] { return pending_.has_value(); })) return;
            job = *std::exchange(pending_, std::nullopt);
        }
        // Run without the lock, so that busy(), start() and take_reply() return at once during a
        // long script.
        std::string reply = carry_out(job.second, backlight_);
        {
            std::lock_guard lock(mutex_);
            reply_.emplace(job.first, std::move(reply));
        }
        // Called after the reply is stored and the lock released: a loop woken by it finds the
        // reply and can take the mutex.
        finished_();
    }
}

}  // namespace mirabex::cli
