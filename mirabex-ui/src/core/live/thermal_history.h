// The eight-hour thermal history of the interface thread: one entry per sample of the sampling
// thread, the oldest dropped first, each stamped with the seconds since the program started.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "readings/thermal_sample.h"

namespace mirabex::ui {

struct ThermalEntry {
    ThermalSample sample;       // every value absent when the report of that moment failed
    std::uint64_t elapsed_s = 0;
    friend bool operator==(const ThermalEntry&, const ThermalEntry&) = default;
};

class ThermalHistory {
public:
    using Clock = std::chrono::steady_clock;

    // Eight hours at one sample every five seconds.
    static constexpr std::size_t capacity = 5760;

    explicit ThermalHistory(Clock::time_point started) noexcept : started_(started) {}

    // Appends one entry stamped with the whole seconds from the start to `now`, dropping the
    // oldest when full. The stamps never go backwards, whatever `now` says.
    void push(const std::optional<ThermalSample>& message, Clock::time_point now);

    // Empties the history; the start stays, so the stamps keep counting from the program's start.
    void clear() noexcept { entries_.clear(); }

    const std::deque<ThermalEntry>& entries() const noexcept { return entries_; }
    bool empty() const noexcept { return entries_.empty(); }
    std::size_t size() const noexcept { return entries_.size(); }
    Clock::time_point started() const noexcept { return started_; }

    // The newest `count` samples (fewer when the history is shorter), oldest first.
    std::vector<ThermalSample> newest_samples(std::size_t count) const;

private:
    Clock::time_point started_;
    std::deque<ThermalEntry> entries_;
};

}  // namespace mirabex::ui
