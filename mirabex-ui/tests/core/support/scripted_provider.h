// A hardware provider for core tests: each operation answers from its own queue of scripted
// results, in order, and fails as unavailable once its queue is empty. Every call is logged by
// operation name; the calls may come from several threads.
#pragma once

#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "mirabex/hal/provider.h"

namespace mirabex::ui::fakes {

class ScriptedProvider final : public hal::HardwareProvider {
public:
    template <typename T>
    using Script = std::deque<hal::HalResult<T>>;

    Script<hal::MemoryStatus> memory;
    Script<hal::SystemTimes> times;
    Script<std::vector<hal::CoreCounters>> cores;
    Script<double> gpu;
    Script<hal::BatteryState> battery;
    Script<hal::PowerStatus> power;
    Script<hal::SystemReport> reports;
    Script<hal::KeyboardStatus> keyboard;

    // Runs at each call, before the answer is given: what the caller shows while it waits.
    // Set it only where a single thread calls.
    std::function<void(std::string_view operation)> on_call;

    std::vector<std::string> calls() const {
        std::lock_guard lock(mutex_);
        return calls_;
    }
    void clear_calls() {
        std::lock_guard lock(mutex_);
        calls_.clear();
    }

    hal::HalResult<hal::MemoryStatus> read_memory_status() override { return next("memory", memory); }
    hal::HalResult<hal::SystemTimes> read_system_times() override { return next("times", times); }
    hal::HalResult<std::vector<hal::CoreCounters>> read_per_core_counters() override { return next("cores", cores); }
    hal::HalResult<double> read_gpu_utilization() override { return next("gpu", gpu); }
    hal::HalResult<hal::BatteryState> read_battery_state() override { return next("battery", battery); }
    hal::HalResult<hal::PowerStatus> read_power_status() override { return next("power", power); }
    hal::HalResult<hal::SystemReport> collect_system_report() override { return next("report", reports); }
    hal::HalResult<hal::KeyboardStatus> read_keyboard_backlight() override { return next("keyboard_read", keyboard); }
    hal::HalResult<hal::KeyboardStatus> write_keyboard_backlight(std::uint8_t) override {
        return next("keyboard_write", keyboard);
    }

private:
    template <typename T>
    hal::HalResult<T> next(const char* name, Script<T>& script) {
        if (on_call) on_call(name);
        std::lock_guard lock(mutex_);
        calls_.emplace_back(name);
        if (script.empty()) return hal::unavailable(std::string(name) + " non scripté");
        hal::HalResult<T> result = std::move(script.front());
        script.pop_front();
        return result;
    }

    mutable std::mutex mutex_;
    std::vector<std::string> calls_;
};

}  // namespace mirabex::ui::fakes
