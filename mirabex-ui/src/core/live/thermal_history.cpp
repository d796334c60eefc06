#include "core/live/thermal_history.h"

#include <algorithm>

namespace mirabex::ui {

void ThermalHistory::push(const std::optional<ThermalSample>& message, Clock::time_point now) {
    std::uint64_t elapsed = 0;
    if (now > started_) {
        elapsed = static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(now - started_).count());
    }
    // The curves group entries by minute in one ordered pass; a stamp older than the newest would
    // break that, so it is held at the newest.
    if (!entries_.empty()) elapsed = std::max(elapsed, entries_.back().elapsed_s);

    if (entries_.size() == capacity) entries_.pop_front();
    entries_.push_back(ThermalEntry{message.value_or(ThermalSample{}), elapsed});
}

std::vector<ThermalSample> ThermalHistory::newest_samples(std::size_t count) const {
    const std::size_t taken = std::min(count, entries_.size());
    std::vector<ThermalSample> samples;
    samples.reserve(taken);
    for (auto it = entries_.end() - static_cast<std::ptrdiff_t>(taken); it != entries_.end(); ++it) {
        samples.push_back(it->sample);
    }
    return samples;
}

}  // namespace mirabex::ui
