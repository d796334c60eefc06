// The timers of the interface's core, as they run every second: one live-metrics tick (readings,
// cards, per-core rows and their publication) and one thermal tick over a full eight-hour
// history; and the memory that such a history holds.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <memory>

#include "core/actions/metrics_timer.h"
#include "core/actions/thermal_timer.h"
#include "core/actions/ui_controller.h"
#include "core/live/thermal_chart.h"
#include "mirabex/hal/native.h"

namespace {

using namespace mirabex::ui;
namespace hal = mirabex::hal;

// A window that takes every write and keeps nothing but the last rows, as a real one would
// hold them.
class DiscardingWindow final : public MainWindowPort {
public:
    // Marks the value as used, so the compiler cannot drop the work that built it although nothing
    // is stored.
    void set_property(std::string_view, PropertyValue value) override { benchmark::DoNotOptimize(value); }
    PropertyValue property(std::string_view) const override { return false; }
    void set_text_global(std::string_view, std::string_view) override {}
    void set_backlight_global(const BacklightGlobal&) override {}
    void set_nav_items(std::vector<NavItem>) override {}
    void set_page_sections(std::vector<PageSection>) override {}
    void set_hardware_rows(std::vector<DiagnosticRowItem>) override {}
    // Assigning over the last rows frees them here, so a tick pays for releasing the previous rows
    // as well as for building the new ones.
    void set_metric_curves(std::vector<MetricCardData> rows) override { cards_ = std::move(rows); }
    void set_health_alerts(std::vector<HealthAlertItem>) override {}
    void set_core_rows(std::vector<CoreLoadRow> rows) override { cores_ = std::move(rows); }
    void set_thermal_chart(std::vector<MetricCardData> rows) override { chart_ = std::move(rows); }
    void set_compatibility_rows(std::vector<CompatibilityRowItem>) override {}
    void on_page_selected(std::function<void(int)>) override {}
    void on_notice_continue(std::function<void()>) override {}
    void on_health_report(std::function<void()>) override {}
    void on_export_profile(std::function<void()>) override {}
    void on_export_thermal_csv(std::function<void()>) override {}
    void on_reset_thermal_history(std::function<void()>) override {}
    void on_backlight_level_requested(std::function<void()>) override {}
    void on_backlight_refresh(std::function<void()>) override {}
    void on_run_in_background_toggled(std::function<void(bool)>) override {}
    void on_start_with_windows_toggled(std::function<void(bool)>) override {}
    void on_auto_quiet_toggled(std::function<void(bool)>) override {}
    void on_hide_now(std::function<void()>) override {}
    void on_copy_diagnostics(std::function<void()>) override {}
    void on_reset_all(std::function<void()>) override {}
    void on_undervolt_step(std::function<void(int)>) override {}
    void on_undervolt_apply(std::function<void()>) override {}
    void on_undervolt_confirm(std::function<void()>) override {}
    void on_undervolt_cancel(std::function<void()>) override {}
    void on_close_requested(std::function<void()>) override {}
    void show_and_raise() override {}
    void hide() override {}
    void minimize() override {}
    // Stays true even after hide() or minimize(), so a tick that asks is told the window is shown.
    bool visible() const override { return true; }

private:
    std::vector<MetricCardData> cards_;
    std::vector<CoreLoadRow> cores_;
    std::vector<MetricCardData> chart_;
};

// A machine of `cores` busy processors with a GPU and a discharging battery: every reading
// succeeds and moves on, so every text and curve is drawn in full.
class SimulatedMachine final : public hal::HardwareProvider {
public:
    explicit SimulatedMachine(std::size_t cores) : cores_(cores) {}

    hal::HalResult<hal::MemoryStatus> read_memory_status() override {
        // The second figure cycles through seven values, from 6 GiB to 6 GiB + 384 MiB, so it
        // differs from one tick to the next.
        return hal::MemoryStatus{16ULL << 30, (6ULL << 30) + (tick_ % 7) * (64ULL << 20)};
    }
    // The only reading that advances tick_. The others derive their values from it, so they stand
    // still until system times are read again.
    hal::HalResult<hal::SystemTimes> read_system_times() override {
        ++tick_;
        // Running totals, not rates: each tick adds the same three amounts per core, and the
        // factor cores_ makes them grow with the size of the machine.
        return hal::SystemTimes{tick_ * 600'000 * cores_, tick_ * 900'000 * cores_, tick_ * 100'000 * cores_};
    }
    hal::HalResult<std::vector<hal::CoreCounters>> read_per_core_counters() override {
        std::vector<hal::CoreCounters> counters(cores_);
        for (std::size_t i = 0; i < cores_; ++i) {
            // Steps by 7 from core to core and by 1 per tick, wrapping at 90: core 3 at tick 10
            // gives (21 + 10) % 90 = 31, so busy is 310'000.
            const std::uint64_t busy = 10'000 * ((i * 7 + tick_) % 90);
            counters[i] = hal::CoreCounters{static_cast<std::uint32_t>(2000 + i * 13), tick_ * (1'000'000 - busy),
                                            tick_ * 900'000, tick_ * 100'000};
        }
        return counters;
    }
    hal::HalResult<double> read_gpu_utilization() override { return static_cast<double>(tick_ % 100); }
    hal::HalResult<hal::BatteryState> read_battery_state() override {
        return hal::BatteryState{11.5 + static_cast<double>(tick_ % 10), 76, 182, false};
    }
    hal::HalResult<hal::PowerStatus> read_power_status() override { return hal::PowerStatus{false, true, 76}; }
    hal::HalResult<hal::SystemReport> collect_system_report() override { return hal::SystemReport{}; }
    // The keyboard backlight is the exception among the readings: this machine has none, and both
    // reading and writing it return an error.
    hal::HalResult<hal::KeyboardStatus> read_keyboard_backlight() override { return hal::unavailable("none"); }
    hal::HalResult<hal::KeyboardStatus> write_keyboard_backlight(std::uint8_t) override {
        return hal::unavailable("none");
    }

private:
    std::size_t cores_;
    std::uint64_t tick_ = 0;
};

// Shared by the real and the simulated machine, so that both are measured with the same window,
// texts and warm-up and differ only in their provider.
void run_metrics_ticks(benchmark::State& state, std::shared_ptr<hal::HardwareProvider> provider) {
    auto window = std::make_shared<DiscardingWindow>();
    MetricsTimerState timer{LiveMetrics(), MetricCardLines{"Intel Core i7-1165G7", "2 x 8 GiB DDR4", "Intel Iris Xe"},
                            window, &UiTexts::french(), std::move(provider)};
    // Run before the timed loop: otherwise the first measured ticks would work on shorter curves
    // and pull the average down.
    for (int i = 0; i < 60; ++i) UiController::on_metrics_timer(timer);  // full rings
    for (auto _ : state) UiController::on_metrics_timer(timer);
    // Taken from the metrics after the run, not from the benchmark's argument, since the real
    // provider's core count is known only once it has been read.
    state.counters["cores"] = static_cast<double>(timer.metrics.cores().size());
}

// This machine's own processors, read through the real provider.
void BM_MetricsTickThisMachine(benchmark::State& state) {
    run_metrics_ticks(state, std::make_shared<hal::NativeHardwareProvider>());
}
// The result depends on the host's processors and drivers, so compare it only with runs on the
// same machine.
BENCHMARK(BM_MetricsTickThisMachine)->Unit(benchmark::kMicrosecond);

void BM_MetricsTickSimulated(benchmark::State& state) {
    run_metrics_ticks(state, std::make_shared<SimulatedMachine>(static_cast<std::size_t>(state.range(0))));
}
// The three core counts show how the cost of a tick grows with the number of per-core rows.
BENCHMARK(BM_MetricsTickSimulated)->Arg(8)->Arg(64)->Arg(256)->Unit(benchmark::kMicrosecond);

// Depends on the index alone, so runs are repeatable. The first two values repeat after 23 and 700
// samples, which keeps the curves from being flat: index 30 gives 62.0 and 2430.0.
ThermalSample sample_at(std::size_t i) {
    return ThermalSample{55.0 + static_cast<double>(i % 23), 2400.0 + static_cast<double>(i % 700), 30.0, 95.0, 12000,
                         true};
}

// One tick of the thermal timer with one new sample over a full history: the oldest entry goes,
// both cards and their minute curves are drawn again.
void BM_ThermalTickFullHistory(benchmark::State& state) {
    auto window = std::make_shared<DiscardingWindow>();
    // Simulated time: it starts at the real clock and is then moved by hand, five seconds per
    // sample, so hours of history are filled without waiting.
    auto clock = ThermalHistory::Clock::now();
    auto history = std::make_shared<ThermalHistory>(clock);
    for (std::size_t i = 0; i < ThermalHistory::capacity; ++i) {
        clock += std::chrono::seconds(5);
        history->push(sample_at(i), clock);
    }
    auto [sender, receiver] = make_sample_channel();
    // The timer gets this thread's id, as the ticks below run on this thread. Its clock function
    // refers to the local variable, so it sees each step made in the loop, and the timer must not
    // outlive that variable.
    ThermalTimerState timer{std::move(receiver), history, window, std::this_thread::get_id(), &UiTexts::french(),
                            false, std::nullopt, std::make_shared<SimulatedMachine>(8), [&clock] { return clock; }};
    std::size_t i = 0;
    for (auto _ : state) {
        // Time moves first, then the sample is sent, then the tick runs, so each tick finds one
        // waiting sample and a clock five seconds on.
        clock += std::chrono::seconds(5);
        sender.send(sample_at(i++));
        UiController::on_thermal_timer(timer);
    }
    // Shows beside the timing how many entries the history held at the end.
    state.counters["entries"] = static_cast<double>(history->size());
}
BENCHMARK(BM_ThermalTickFullHistory)->Unit(benchmark::kMicrosecond);

void BM_ThermalCsvFullHistory(benchmark::State& state) {
    auto clock = ThermalHistory::Clock::now();
    ThermalHistory history(clock);
    // The addition yields the advanced time, so the first sample lies five seconds after the
    // start. sample_at does not use the clock, so the order in which the arguments are evaluated
    // does not matter.
    for (std::size_t i = 0; i < ThermalHistory::capacity; ++i) history.push(sample_at(i), clock += std::chrono::seconds(5));
    // The history is not changed here, so every iteration writes out the same entries.
    for (auto _ : state) benchmark::DoNotOptimize(thermal_csv(history));
}
BENCHMARK(BM_ThermalCsvFullHistory)->Unit(benchmark::kMicrosecond);

// The heap bytes that a full history holds (its entries and the queue's own blocks), as the
// allocator counts them in use.
void BM_FullHistoryMemory(benchmark::State& state) {
    std::size_t bytes = 0;
    for (auto _ : state) {
        // Must be read before the history is created, since the result is the difference between
        // two readings of the whole heap.
        const std::size_t before = mallinfo2().uordblks;
        auto clock = ThermalHistory::Clock::now();
        auto history = std::make_unique<ThermalHistory>(clock);
        // Goes 100 samples past the capacity, so the figure is that of a history already dropping
        // old entries, not of one that has just filled up.
        for (std::size_t i = 0; i < ThermalHistory::capacity + 100; ++i) {
            history->push(sample_at(i), clock += std::chrono::seconds(5));
        }
        // Read while the history is still alive; it is freed at the end of the iteration, so the
        // next one starts without it. The last iteration's figure is the one reported.
        bytes = mallinfo2().uordblks - before;
        benchmark::DoNotOptimize(history);
    }
    state.counters["bytes"] = static_cast<double>(bytes);
    // The size of the entry type itself, not bytes divided by entries, so the queue's overhead
    // shows only in the total.
    state.counters["bytes_per_entry"] = static_cast<double>(sizeof(ThermalEntry));
}
// A fixed, small count is enough: the result is the memory counter, not the time.
BENCHMARK(BM_FullHistoryMemory)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
