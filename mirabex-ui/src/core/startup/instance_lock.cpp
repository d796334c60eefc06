/*
 * Adapts SingleInstanceGuard to the InstanceLock interface, so that start-up depends only on the
 * interface; each call is forwarded to the guard.
 */
#include "core/startup/instance_lock.h"

#include <utility>

namespace mirabex::ui {
namespace {

class GuardLock final : public InstanceLock {
public:
    explicit GuardLock(SingleInstanceGuard guard) : guard_(std::move(guard)) {}
    bool another_instance() const override { return !guard_.is_first_instance(); }
    void on_activate(std::function<void()> handler) override { guard_.on_activate(std::move(handler)); }

private:
    // Held by value, so destroying the lock through its interface also destroys the guard.
    SingleInstanceGuard guard_;
};

}  // namespace

std::unique_ptr<InstanceLock> acquire_instance_lock(const InstanceSettings& settings) {
    return std::make_unique<GuardLock>(SingleInstanceGuard::acquire(settings));
}

}  // namespace mirabex::ui
