// The one road from the sampling thread to the interface thread: an unbounded first-in
// first-out channel with one sender and one receiver. Each message is a thermal sample, or none
// when the system report failed that time.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <stop_token>
#include <utility>
#include <vector>

#include "readings/thermal_sample.h"

namespace mirabex::ui {

using SampleMessage = std::optional<ThermalSample>;

namespace detail {
struct SampleChannelState;
}

class SampleReceiver;

class SampleSender {
public:
    SampleSender(SampleSender&&) noexcept = default;
    SampleSender& operator=(SampleSender&&) noexcept = default;
    ~SampleSender() = default;

    // Queues the message; false, and nothing queued, once the receiver is gone.
    bool send(SampleMessage message);

    // Sleeps for `period`; returns false at once when the receiver goes or a stop is requested,
    // so that a sender between two samples never outlives its reader for long.
    bool sleep_for(std::chrono::milliseconds period, std::stop_token stop);

private:
    friend std::pair<SampleSender, SampleReceiver> make_sample_channel();
    explicit SampleSender(std::shared_ptr<detail::SampleChannelState> state) noexcept : state_(std::move(state)) {}
    std::shared_ptr<detail::SampleChannelState> state_;
};

class SampleReceiver {
public:
    SampleReceiver(SampleReceiver&& other) noexcept = default;
    SampleReceiver& operator=(SampleReceiver&& other) noexcept;
    // Closes the channel: the sender's next send fails and its sleep ends.
    ~SampleReceiver();

    // Every message waiting, oldest first, without waiting for more.
    std::vector<SampleMessage> take_all();

private:
    friend std::pair<SampleSender, SampleReceiver> make_sample_channel();
    explicit SampleReceiver(std::shared_ptr<detail::SampleChannelState> state) noexcept : state_(std::move(state)) {}
    void close() noexcept;
    std::shared_ptr<detail::SampleChannelState> state_;
};

std::pair<SampleSender, SampleReceiver> make_sample_channel();

}  // namespace mirabex::ui
