// Timers of the interface thread: the repeated timers that start-up owns, and the single
// shots that let a handler's pending text be painted before its blocking work runs.
#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace mirabex::ui {

// A running repeated timer. Dropping it stops the timer and releases its tick function with
// everything the function holds.
class RepeatingTimer {
public:
    virtual ~RepeatingTimer() = default;
};

class SchedulerPort {
public:
    virtual ~SchedulerPort() = default;

    // Runs `tick` on the interface thread every `interval`, the first time one interval after
    // the event loop is running; none fires while start-up runs.
    virtual std::unique_ptr<RepeatingTimer> start_repeating(std::chrono::milliseconds interval,
                                                            std::function<void()> tick) = 0;

    // Runs `task` once on the interface thread after `delay`. Nothing cancels it, but a task
    // still pending when the scheduler goes is dropped without running.
    virtual void single_shot(std::chrono::milliseconds delay, std::function<void()> task) = 0;
};

}  // namespace mirabex::ui
