/*
 * Ticks UiController::on_thermal_timer by hand, with a clock the tests set, and checks what
 * reaches the history and the window. Samples enter at the sender end of a channel; a tick moves
 * them into the shared history, republishes the chart if there were some, and then publishes the
 * health alerts. The recording window's log is the evidence of what was drawn and in which order,
 * so it is cleared between ticks that are judged separately.
 */
#include "core/actions/thermal_timer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/actions/ui_controller.h"
#include "support/recording_window.h"
#include "support/scripted_provider.h"

using namespace mirabex::ui;
using namespace std::chrono_literals;

namespace {

struct ThermalTimerFixture : ::testing::Test {
    const ThermalHistory::Clock::time_point start = ThermalHistory::Clock::time_point{} + 1h;
    ThermalHistory::Clock::time_point clock = start;
    std::shared_ptr<fakes::RecordingWindow> window = std::make_shared<fakes::RecordingWindow>();
    std::shared_ptr<ThermalHistory> history = std::make_shared<ThermalHistory>(start);
    // Declared before sender and state because members are initialised in declaration order:
    // sender refers to the first half, and state takes the second half by move.
    std::pair<SampleSender, SampleReceiver> channel = make_sample_channel();
    SampleSender& sender = channel.first;
    // The last callback reads the fixture's clock through this, so assigning clock in a test sets
    // the time of the next tick.
    ThermalTimerState state{std::move(channel.second),
                            history,
                            window,
                            std::this_thread::get_id(),
                            &UiTexts::french(),
                            false,
                            std::nullopt,
                            std::make_shared<fakes::ScriptedProvider>(),
                            [this] { return clock; }};

    std::size_t chart_publications() const {
        const auto& log = window->log();
        return static_cast<std::size_t>(std::count(log.begin(), log.end(), "rows thermal_chart"));
    }
};

TEST_F(ThermalTimerFixture, RedrawsTheChartOnlyWhenSamplesArrived) {
    UiController::on_thermal_timer(state);
    EXPECT_EQ(chart_publications(), 0U);
    EXPECT_TRUE(history->empty());
    EXPECT_EQ(window->log().back(), "rows health_alerts");  // the verdicts, at every tick
    window->clear_log();

    // Three messages wait for one tick: a full sample, a missing one and one without a frequency.
    sender.send(ThermalSample{.temperature_c = 64.0, .frequency_mhz = 2000.0});
    sender.send(std::nullopt);
    sender.send(ThermalSample{.temperature_c = 66.5});
    clock = start + 95s;
    UiController::on_thermal_timer(state);
    ASSERT_EQ(history->size(), 3U);
    // The time is taken at the tick, not at the send, so the three entries share 95 s.
    for (const ThermalEntry& entry : history->entries()) EXPECT_EQ(entry.elapsed_s, 95U);
    // A missing reading is stored as an empty sample, so it still takes its place in the history.
    EXPECT_EQ(history->entries()[1].sample, ThermalSample{});
    ASSERT_FALSE(window->log().empty());
    EXPECT_EQ(window->log().front(), "rows thermal_chart");  // the chart comes before the health verdicts
    EXPECT_EQ(window->log().back(), "rows health_alerts");
    EXPECT_EQ(chart_publications(), 1U);
    ASSERT_EQ(window->thermal_chart.size(), 2U);
    EXPECT_EQ(window->thermal_chart[0].value, "66.5 °C");
    EXPECT_EQ(window->thermal_chart[0].note, "max 66.5 °C");
    // The value comes from the latest sample, which has no frequency, while the maximum still
    // covers the first sample's 2000 MHz.
    EXPECT_EQ(window->thermal_chart[1].value, "—");
    EXPECT_EQ(window->thermal_chart[1].note, "max 2000 MHz");

    window->clear_log();
    UiController::on_thermal_timer(state);
    EXPECT_EQ(chart_publications(), 0U);
}

TEST_F(ThermalTimerFixture, KeepsTheSamplesWithoutAWindowOrOffItsThread) {
    sender.send(ThermalSample{.temperature_c = 50.0});
    // The state holds the id of the thread that built the fixture. A tick from another thread
    // stores the sample but publishes nothing.
    std::thread other([&] { UiController::on_thermal_timer(state); });
    other.join();
    EXPECT_EQ(history->size(), 1U);
    EXPECT_TRUE(window->log().empty());

    window.reset();
    sender.send(ThermalSample{.temperature_c = 51.0});
    UiController::on_thermal_timer(state);
    EXPECT_EQ(history->size(), 2U);
}

TEST_F(ThermalTimerFixture, AResetKeepsCountingFromTheStart) {
    sender.send(ThermalSample{.temperature_c = 50.0});
    clock = start + 10s;
    UiController::on_thermal_timer(state);
    history->clear();  // the reset action, between two ticks
    sender.send(ThermalSample{.temperature_c = 52.0});
    clock = start + 15s;
    UiController::on_thermal_timer(state);
    ASSERT_EQ(history->size(), 1U);
    // Clearing drops the entries but not the time origin: 15 s from the start, not 5 s from the
    // reset.
    EXPECT_EQ(history->entries().front().elapsed_s, 15U);
}

}  // namespace
