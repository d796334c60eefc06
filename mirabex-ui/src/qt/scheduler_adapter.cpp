#include "qt/scheduler_adapter.h"

#include <QTimer>

#include <utility>

namespace mirabex::ui::qt {
namespace {

class QtRepeatingTimer final : public RepeatingTimer {
public:
    QtRepeatingTimer(std::chrono::milliseconds interval, std::function<void()> tick) : tick_(std::move(tick)) {
        timer_.setInterval(interval);
        // Second-long intervals need no precision: a coarse timer lets the system group wake-ups.
        timer_.setTimerType(Qt::CoarseTimer);
        // Called in place, never copied: the tick owns state that it changes at every run.
        QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] {
            if (tick_) tick_();
        });
        // Counted from the moment the event loop runs, not from the middle of start-up.
        QMetaObject::invokeMethod(&timer_, [this] { timer_.start(); }, Qt::QueuedConnection);
    }
    ~QtRepeatingTimer() override { timer_.stop(); }

private:
    QTimer timer_;
    std::function<void()> tick_;
};

}  // namespace

SchedulerAdapter::SchedulerAdapter() = default;
SchedulerAdapter::~SchedulerAdapter() = default;

std::unique_ptr<RepeatingTimer> SchedulerAdapter::start_repeating(std::chrono::milliseconds interval,
                                                                  std::function<void()> tick) {
    return std::make_unique<QtRepeatingTimer>(interval, std::move(tick));
}

void SchedulerAdapter::single_shot(std::chrono::milliseconds delay, std::function<void()> task) {
    QTimer::singleShot(delay, Qt::PreciseTimer, &shots_, std::move(task));
}

}  // namespace mirabex::ui::qt
