// The core's timers as Qt timers of the interface thread.
#pragma once

#include <QObject>

#include "core/ports/scheduler_port.h"

namespace mirabex::ui::qt {

class SchedulerAdapter final : public SchedulerPort {
public:
    // Lives on the thread that makes it, which must be the interface thread.
    SchedulerAdapter();
    // Pending single shots are dropped with it; repeated timers go with their handles.
    ~SchedulerAdapter() override;

    std::unique_ptr<RepeatingTimer> start_repeating(std::chrono::milliseconds interval,
                                                    std::function<void()> tick) override;
    void single_shot(std::chrono::milliseconds delay, std::function<void()> task) override;

private:
    // The context of the single shots: Qt drops a pending shot whose context has gone.
    QObject shots_;
};

}  // namespace mirabex::ui::qt
