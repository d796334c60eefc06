/*
 * Checks what one tick of the metrics timer reads from a scripted provider and publishes to a
 * recording window. Each tick works on a MetricsTimerState that keeps the metrics between calls,
 * so later ticks build on earlier readings. The tests queue replies, call the handler directly in
 * place of a real timer, then compare the window's log and values. They cover a full publication,
 * readings that come back empty or absent, and ticks after the window has been released.
 */
#include "core/actions/metrics_timer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/actions/ui_controller.h"
#include "support/recording_window.h"
#include "support/scripted_provider.h"

using namespace mirabex::ui;
namespace hal = mirabex::hal;

namespace {

struct MetricsTimerFixture : ::testing::Test {
    std::shared_ptr<fakes::RecordingWindow> window = std::make_shared<fakes::RecordingWindow>();
    std::shared_ptr<fakes::ScriptedProvider> provider = std::make_shared<fakes::ScriptedProvider>();
    // Declared last because members are initialised in declaration order and this one uses both
    // the window and the provider.
    MetricsTimerState state{LiveMetrics(2), MetricCardLines{"cpu", "ram", "gpu"}, window, &UiTexts::french(), provider};
};

TEST_F(MetricsTimerFixture, PublishesEverythingInOrderEverySecond) {
    // Only one battery reading is queued: the first tick uses it, and the second finds none and
    // shows the power state as unknown.
    provider->battery.push_back(hal::BatteryState{9.5, 40, 80, false});
    UiController::on_metrics_timer(state);

    EXPECT_EQ(window->log(), (std::vector<std::string>{
                                 "rows metric_curves", "rows core_rows", "set logical_core_count",
                                 "set average_load_text", "set busiest_core_text", "set power_card",
                                 "set power_status_known", "set power_source_text", "set battery_percent_text",
                                 "set power_rate_text", "set battery_percent", "set battery_charging"}));
    ASSERT_EQ(window->metric_curves.size(), 4U);
    // The power card is the fourth curve published a second time, so the two must stay equal.
    EXPECT_EQ(window->value<MetricCardData>("power_card"), window->metric_curves[3]);
    EXPECT_EQ(window->core_rows.size(), 2U);  // the start-up count until the first per-core reading
    EXPECT_EQ(window->value<int>("logical_core_count"), 2);
    EXPECT_EQ(window->text("average_load_text"), "—");
    EXPECT_EQ(window->text("busiest_core_text"), "—");
    EXPECT_TRUE(window->value<bool>("power_status_known"));
    EXPECT_EQ(window->text("power_source_text"), "9.5 W");
    EXPECT_EQ(window->text("battery_percent_text"), "40 %");
    EXPECT_EQ(window->text("power_rate_text"), "80 min");
    EXPECT_EQ(window->value<double>("battery_percent"), 40.0);
    EXPECT_FALSE(window->value<bool>("battery_charging"));

    // No processor at all: empty rows and a count of 0, never the previous rows.
    provider->cores.push_back(std::vector<hal::CoreCounters>{});
    UiController::on_metrics_timer(state);
    EXPECT_TRUE(window->core_rows.empty());
    EXPECT_EQ(window->value<int>("logical_core_count"), 0);
    EXPECT_FALSE(window->value<bool>("power_status_known"));
    EXPECT_EQ(window->text("power_source_text"), "—");
    EXPECT_EQ(window->value<double>("battery_percent"), 0.0);
}

TEST_F(MetricsTimerFixture, AGoneWindowStillTakesTheReadings) {
    // Releases the fixture's own pointer before the first tick, so no tick here has a window to
    // publish to.
    window.reset();
    provider->times.push_back(hal::SystemTimes{0, 100, 0});
    provider->times.push_back(hal::SystemTimes{50, 200, 0});
    UiController::on_metrics_timer(state);
    UiController::on_metrics_timer(state);
    EXPECT_EQ(provider->calls().size(), 10U);
    // The load comes from the difference between the two readings: the first field grows by 50
    // while the second grows by 100, which gives 50 percent. A tick that skipped its reading would
    // lose this.
    EXPECT_EQ(state.metrics.cpu().newest(), 50.0);
}

}  // namespace
