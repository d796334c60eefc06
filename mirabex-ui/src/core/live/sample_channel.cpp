/*
 * Passes messages between two threads through one state object that both ends own, so it lives
 * until the last end lets go. Its mutex guards the queue and the flag for a departed receiver.
 * Closing sets the flag, empties the queue and wakes a sleeping sender, whose later sends are
 * refused.
 */
#include "core/live/sample_channel.h"

#include <condition_variable>
#include <deque>
#include <mutex>

namespace mirabex::ui {

namespace detail {

struct SampleChannelState {
    std::mutex mutex;
    std::condition_variable_any closed_signal;
    std::deque<SampleMessage> queue;
    bool receiver_gone = false;
};

}  // namespace detail

bool SampleSender::send(SampleMessage message) {
    std::lock_guard lock(state_->mutex);
    if (state_->receiver_gone) return false;
    state_->queue.push_back(std::move(message));
    return true;
}

bool SampleSender::sleep_for(std::chrono::milliseconds period, std::stop_token stop) {
    std::unique_lock lock(state_->mutex);
    const bool closed = state_->closed_signal.wait_for(lock, stop, period, [&] { return state_->receiver_gone; });
    // The wait gives false both on a timeout and on a stop request, so the token is asked again to
    // tell them apart.
    return !closed && !stop.stop_requested();
}

SampleReceiver& SampleReceiver::operator=(SampleReceiver&& other) noexcept {
    if (this != &other) {
        close();
        state_ = std::move(other.state_);
    }
    return *this;
}

SampleReceiver::~SampleReceiver() { close(); }

void SampleReceiver::close() noexcept {
    // A moved-from receiver has no state, and its destructor still comes through here.
    if (!state_) return;
    {
        std::lock_guard lock(state_->mutex);
        state_->receiver_gone = true;
        state_->queue.clear();
    }
    state_->closed_signal.notify_all();
    state_.reset();
}

std::vector<SampleMessage> SampleReceiver::take_all() {
    std::deque<SampleMessage> waiting;
    {
        // Only the swap needs the lock; the messages are moved out after it is released.
        std::lock_guard lock(state_->mutex);
        waiting.swap(state_->queue);
    }
    return {std::make_move_iterator(waiting.begin()), std::make_move_iterator(waiting.end())};
}

std::pair<SampleSender, SampleReceiver> make_sample_channel() {
    auto state = std::make_shared<detail::SampleChannelState>();
    return {SampleSender(state), SampleReceiver(state)};
}

}  // namespace mirabex::ui
