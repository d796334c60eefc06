// The single-instance lock for core tests: says whether another instance runs, keeps the
// activation handler, and logs its release.
#pragma once

#include <functional>
#include <memory>

#include "core/startup/instance_lock.h"
#include "support/event_log.h"

namespace mirabex::ui::fakes {

class FakeInstanceLock final : public InstanceLock {
public:
    FakeInstanceLock(EventLog& events, bool another, std::function<void()>* activation)
        : events_(events), another_(another), activation_(activation) {
        events_.add(another ? "instance found" : "instance locked");
    }
    ~FakeInstanceLock() override { events_.add("instance released"); }

    bool another_instance() const override { return another_; }
    void on_activate(std::function<void()> handler) override {
        if (activation_) *activation_ = std::move(handler);
    }

private:
    EventLog& events_;
    bool another_;
    std::function<void()>* activation_;
};

}  // namespace mirabex::ui::fakes
