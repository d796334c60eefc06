// Timers for core tests: nothing fires by itself. A test fires the pending single shots (in
// the order they were armed) and the ticks of the running repeated timers by hand.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/ports/scheduler_port.h"
#include "support/event_log.h"

namespace mirabex::ui::fakes {

class FakeScheduler final : public SchedulerPort {
public:
    explicit FakeScheduler(EventLog* events = nullptr) : events_(events) {}

    struct Shot {
        std::chrono::milliseconds delay;
        std::function<void()> task;
    };

    // The single shots armed and not yet fired, oldest first.
    const std::vector<Shot>& pending() const { return pending_; }
    std::vector<std::chrono::milliseconds> pending_delays() const {
        std::vector<std::chrono::milliseconds> delays;
        for (const Shot& shot : pending_) delays.push_back(shot.delay);
        return delays;
    }
    // Fires every pending shot, those armed meanwhile included; returns how many ran.
    int run_pending() {
        int ran = 0;
        while (!pending_.empty()) {
            Shot shot = std::move(pending_.front());
            pending_.erase(pending_.begin());
            shot.task();
            ++ran;
        }
        return ran;
    }
    // Drops the pending shots, as a scheduler that goes does.
    void drop_pending() { pending_.clear(); }

    // The intervals of the running repeated timers, in start order.
    std::vector<std::chrono::milliseconds> running_intervals() const {
        std::vector<std::chrono::milliseconds> intervals;
        for (const auto& timer : timers_) {
            if (auto live = timer.lock()) intervals.push_back(live->interval);
        }
        return intervals;
    }
    // One tick of every running timer of that interval.
    void tick(std::chrono::milliseconds interval) {
        for (const auto& timer : timers_) {
            if (auto live = timer.lock(); live && live->interval == interval) live->tick();
        }
    }

    std::unique_ptr<RepeatingTimer> start_repeating(std::chrono::milliseconds interval,
                                                    std::function<void()> tick) override {
        auto timer = std::make_shared<Timer>();
        timer->interval = interval;
        timer->tick = std::move(tick);
        timer->events = events_;
        timers_.push_back(timer);
        if (events_) events_->add("timer started " + std::to_string(interval.count()));
        return std::make_unique<Handle>(std::move(timer));
    }

    void single_shot(std::chrono::milliseconds delay, std::function<void()> task) override {
        pending_.push_back({delay, std::move(task)});
    }

private:
    struct Timer {
        std::chrono::milliseconds interval{};
        std::function<void()> tick;
        EventLog* events = nullptr;
    };
    struct Handle final : RepeatingTimer {
        explicit Handle(std::shared_ptr<Timer> t) : timer(std::move(t)) {}
        ~Handle() override {
            if (timer->events) timer->events->add("timer stopped " + std::to_string(timer->interval.count()));
            // Releases the tick's state now, as the real timer does.
            timer->tick = nullptr;
        }
        std::shared_ptr<Timer> timer;
    };

    EventLog* events_;
    std::vector<Shot> pending_;
    std::vector<std::weak_ptr<Timer>> timers_;
};

}  // namespace mirabex::ui::fakes
