// Test-only: a scheduler whose timers run `speed` times faster than the ones it wraps, so that
// a replayed machine lives through hours in minutes (its clock runs as fast: replay_machine.h).
#pragma once

#include <algorithm>
#include <chrono>

#include "core/ports/scheduler_port.h"

namespace mirabex::ui::replay {

class TimeLapseScheduler final : public SchedulerPort {
public:
    TimeLapseScheduler(SchedulerPort& inner, double speed) : inner_(inner), speed_(std::max(speed, 1.0)) {}

    std::unique_ptr<RepeatingTimer> start_repeating(std::chrono::milliseconds interval,
                                                    std::function<void()> tick) override {
        // Never below a millisecond: a zero interval would spin the event loop.
        return inner_.start_repeating(std::max(scaled(interval), std::chrono::milliseconds(1)), std::move(tick));
    }
    void single_shot(std::chrono::milliseconds delay, std::function<void()> task) override {
        inner_.single_shot(scaled(delay), std::move(task));
    }

    std::chrono::milliseconds scaled(std::chrono::milliseconds interval) const {
        return std::chrono::milliseconds(static_cast<std::chrono::milliseconds::rep>(static_cast<double>(interval.count()) / speed_));
    }

private:
    SchedulerPort& inner_;
    double speed_;
};

}  // namespace mirabex::ui::replay
