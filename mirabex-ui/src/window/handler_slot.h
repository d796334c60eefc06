// One callback of the window: at most one handler, the last registration wins.
#pragma once

#include <functional>
#include <utility>

namespace mirabex::ui {

template <typename... Args>
class HandlerSlot {
public:
    void set(std::function<void(Args...)> handler) { handler_ = std::move(handler); }
    bool has_handler() const noexcept { return static_cast<bool>(handler_); }

    // Raising without a handler does nothing. The handler is copied first so that it may
    // register a replacement for itself while it runs.
    void raise(Args... args) const {
        if (!handler_) return;
        auto handler = handler_;
        handler(args...);
    }

private:
    std::function<void(Args...)> handler_;
};

}  // namespace mirabex::ui
