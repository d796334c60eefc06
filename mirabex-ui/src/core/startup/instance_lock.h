// The single-instance lock as start-up holds it from its first step to its last.
#pragma once

#include <functional>
#include <memory>

#include "core/system/single_instance.h"

namespace mirabex::ui {

class InstanceLock {
public:
    // Releasing the lock: the next start is the first instance again.
    virtual ~InstanceLock() = default;
    // True when another instance runs and was asked to come to the front.
    virtual bool another_instance() const = 0;
    // A later start asking this instance to show itself; may run on any thread.
    virtual void on_activate(std::function<void()> handler) = 0;
};

// SingleInstanceGuard::acquire behind the lock interface.
std::unique_ptr<InstanceLock> acquire_instance_lock(const InstanceSettings& settings = {});

}  // namespace mirabex::ui
