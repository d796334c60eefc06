#include "core/live/sampling_worker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "support/scripted_provider.h"

using namespace mirabex::ui;
using namespace std::chrono_literals;
namespace hal = mirabex::hal;

namespace {

// How long a test waits for what the worker is to do at once: only a worker that never does it
// runs into this bound, however loaded the machine.
constexpr std::chrono::milliseconds kGenerous = 30s;

// Waits on the receiver until `count` messages have come, or the generous bound passed.
std::vector<SampleMessage> receive(SampleReceiver& receiver, std::size_t count) {
    std::vector<SampleMessage> messages;
    const auto deadline = std::chrono::steady_clock::now() + kGenerous;
    while (messages.size() < count && std::chrono::steady_clock::now() < deadline) {
        for (SampleMessage& m : receiver.take_all()) messages.push_back(std::move(m));
        std::this_thread::sleep_for(1ms);
    }
    return messages;
}

hal::SystemReport report_with(std::optional<double> zone, std::optional<std::uint32_t> mhz) {
    hal::SystemReport report;
    if (zone) report.processor_temperatures = std::vector<hal::ProcessorTemperature>{{"zone", *zone}};
    report.logical_processors = std::vector<hal::LogicalProcessorInfo>{{"0", 25.0, mhz, 90.0}};
    return report;
}

TEST(SampleChannel, DeliversInOrderUntilTheReceiverGoes) {
    auto [sender, receiver] = make_sample_channel();
    EXPECT_TRUE(receiver.take_all().empty());
    EXPECT_TRUE(sender.send(ThermalSample{.temperature_c = 1.0}));
    EXPECT_TRUE(sender.send(std::nullopt));
    EXPECT_EQ(receiver.take_all(), (std::vector<SampleMessage>{ThermalSample{.temperature_c = 1.0}, std::nullopt}));
    EXPECT_TRUE(receiver.take_all().empty());

    std::stop_source stop;
    { SampleReceiver gone = std::move(receiver); }
    EXPECT_FALSE(sender.send(ThermalSample{}));
    EXPECT_FALSE(sender.sleep_for(std::chrono::hours(1), stop.get_token()));  // returns at once
}

TEST(SampleChannel, AStopRequestEndsTheSleep) {
    auto [sender, receiver] = make_sample_channel();
    std::stop_source stop;
    std::thread requester([&] {
        std::this_thread::sleep_for(5ms);
        stop.request_stop();
    });
    EXPECT_FALSE(sender.sleep_for(std::chrono::hours(1), stop.get_token()));
    requester.join();
    EXPECT_TRUE(sender.sleep_for(1ms, std::stop_source().get_token()));
}

TEST(SamplingWorker, OneSamplePerReportWithThePackageFallback) {
    auto provider = std::make_shared<fakes::ScriptedProvider>();
    provider->reports.push_back(report_with(71.5, 2400));                      // a zone: no fallback
    provider->reports.push_back(report_with(std::nullopt, 1800));               // fallback 47.0
    provider->reports.push_back(hal::unavailable("powershell introuvable"));  // no message value
    provider->reports.push_back(report_with(std::nullopt, std::nullopt));       // fallback NaN
    provider->reports.push_back(report_with(std::nullopt, 3000));               // fallback error

    auto fallbacks = std::make_shared<std::vector<hal::HalResult<double>>>(std::vector<hal::HalResult<double>>{
        47.0, std::numeric_limits<double>::quiet_NaN(), hal::unavailable("PawnIO absent")});
    auto asked = std::make_shared<std::atomic<int>>(0);
    SamplingSources sources{provider, [fallbacks, asked] {
                                return (*fallbacks)[static_cast<std::size_t>(asked->fetch_add(1))];
                            }};
    auto [worker, receiver] = SamplingWorker::start(std::move(sources), 1ms);
    const std::vector<SampleMessage> messages = receive(receiver, 5);
    EXPECT_TRUE(worker.stop(kGenerous));

    ASSERT_GE(messages.size(), 5U);
    EXPECT_EQ(messages[0], (ThermalSample{71.5, 2400.0, 25.0, 90.0, std::nullopt, std::nullopt}));
    EXPECT_EQ(messages[1], (ThermalSample{47.0, 1800.0, 25.0, 90.0, std::nullopt, std::nullopt}));
    EXPECT_EQ(messages[2], std::nullopt);
    EXPECT_EQ(messages[3], (ThermalSample{std::nullopt, std::nullopt, 25.0, 90.0, std::nullopt, std::nullopt}));
    EXPECT_EQ(messages[4], (ThermalSample{std::nullopt, 3000.0, 25.0, 90.0, std::nullopt, std::nullopt}));
    EXPECT_EQ(asked->load(), 3);  // only the reports without a zone asked for the fallback
}

TEST(SamplingWorker, EndsSoonAfterItsReceiver) {
    auto provider = std::make_shared<fakes::ScriptedProvider>();  // every report fails
    {
        // While it samples, the loop cannot end: its receiver lives and no stop was asked. (A
        // test thread that the machine's load holds back finds more than two waiting.)
        auto [worker, receiver] = SamplingWorker::start(SamplingSources{provider, {}}, 10ms);
        EXPECT_GE(receive(receiver, 2).size(), 2U);
        EXPECT_FALSE(worker.wait_ended(0ms));
        { SampleReceiver gone = std::move(receiver); }
        EXPECT_TRUE(worker.wait_ended(kGenerous));
        EXPECT_TRUE(worker.stop(0ms));
    }
    {
        // Asleep for an hour: only the receiver's going wakes it before the bound.
        auto sleeper = std::make_shared<fakes::ScriptedProvider>();
        auto [worker, receiver] = SamplingWorker::start(SamplingSources{sleeper, {}}, std::chrono::hours(1));
        { SampleReceiver gone = std::move(receiver); }
        EXPECT_TRUE(worker.wait_ended(kGenerous));
        EXPECT_TRUE(worker.stop(0ms));
        EXPECT_TRUE(sleeper->calls().empty()) << "woken to end, not to sample";
    }
}

TEST(SamplingWorker, AStopWaitsForARunningReportOnlyUpToItsBound) {
    // A report that runs until the test lets it end, as a slow collection would.
    struct Gate {
        std::mutex mutex;
        std::condition_variable signal;
        bool entered = false;
        bool open = false;
    };
    auto gate = std::make_shared<Gate>();
    class SlowReports final : public hal::HardwareProvider {
    public:
        explicit SlowReports(std::shared_ptr<Gate> gate) : gate_(std::move(gate)) {}
        hal::HalResult<hal::SystemReport> collect_system_report() override {
            std::unique_lock lock(gate_->mutex);
            gate_->entered = true;
            gate_->signal.notify_all();
            gate_->signal.wait(lock, [&] { return gate_->open; });
            return hal::SystemReport{};
        }
        hal::HalResult<hal::MemoryStatus> read_memory_status() override { return hal::unavailable(""); }
        hal::HalResult<hal::SystemTimes> read_system_times() override { return hal::unavailable(""); }
        hal::HalResult<std::vector<hal::CoreCounters>> read_per_core_counters() override { return hal::unavailable(""); }
        hal::HalResult<double> read_gpu_utilization() override { return hal::unavailable(""); }
        hal::HalResult<hal::BatteryState> read_battery_state() override { return hal::unavailable(""); }
        hal::HalResult<hal::PowerStatus> read_power_status() override { return hal::unavailable(""); }
        hal::HalResult<hal::KeyboardStatus> read_keyboard_backlight() override { return hal::unavailable(""); }
        hal::HalResult<hal::KeyboardStatus> write_keyboard_backlight(std::uint8_t) override {
            return hal::unavailable("");
        }

    private:
        std::shared_ptr<Gate> gate_;
    };

    auto [worker, receiver] = SamplingWorker::start(
        SamplingSources{std::make_shared<SlowReports>(gate), [] { return hal::HalResult<double>(40.0); }}, 1ms);
    {
        std::unique_lock lock(gate->mutex);
        ASSERT_TRUE(gate->signal.wait_for(lock, kGenerous, [&] { return gate->entered; }));
    }
    // The report holds the thread until the gate opens, so no bound can see it end: left to end
    // on its own.
    EXPECT_FALSE(worker.stop(20ms));
    {
        std::lock_guard lock(gate->mutex);
        gate->open = true;
    }
    gate->signal.notify_all();
    EXPECT_TRUE(worker.wait_ended(kGenerous));  // the stop asked meanwhile ends it after the report
    EXPECT_TRUE(receiver.take_all().empty());
}

}  // namespace
