// The live metrics on this machine's own counters, through the real Linux provider.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <regex>
#include <thread>

#include "core/metrics_timer.h"
#include "mirabex/hal/native.h"
#include "support/recording_window.h"

using namespace mirabex::ui;
namespace hal = mirabex::hal;

namespace {

TEST(LiveMetricsOnThisMachine, ThreeTicksOneSecondApart) {
    auto window = std::make_shared<fakes::RecordingWindow>();
    auto provider = std::make_shared<hal::NativeHardwareProvider>();
    MetricsTimerState state{LiveMetrics(), MetricCardLines{"p", "m", "g"}, window, &UiTexts::french(), provider};

    UiController::on_metrics_timer(state);
    ASSERT_EQ(window->metric_curves.size(), 4U);
    EXPECT_EQ(window->metric_curves[0].value, "—");  // no reference reading yet
    EXPECT_EQ(window->metric_curves[0].note, "non disponible sur cette machine");
    EXPECT_EQ(window->text("average_load_text"), "—");
    EXPECT_GT(window->value<int>("logical_core_count"), 0);

    const std::regex percent("[0-9]{1,3} %");
    for (int tick = 2; tick <= 3; ++tick) {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        UiController::on_metrics_timer(state);
        const MetricCardData& cpu = window->metric_curves[0];
        EXPECT_TRUE(std::regex_match(cpu.value, percent)) << cpu.value;
        EXPECT_EQ(cpu.note, "60 dernières secondes");
        EXPECT_TRUE(std::regex_match(window->text("average_load_text"), percent));
        EXPECT_TRUE(std::regex_match(window->metric_curves[1].value, percent));
        EXPECT_TRUE(std::regex_match(window->metric_curves[1].note,
                                     std::regex("[0-9]+\\.[0-9] GiB / [0-9]+\\.[0-9] GiB utilisés")))
            << window->metric_curves[1].note;
        ASSERT_EQ(window->core_rows.size(), static_cast<std::size_t>(window->value<int>("logical_core_count")));
        EXPECT_TRUE(std::regex_match(window->core_rows[0].load, percent)) << window->core_rows[0].load;
    }

    // A machine without a GPU counter or a battery (this one) shows dashes and says why.
    hal::NativeHardwareProvider probe;
    if (!probe.read_gpu_utilization() && !probe.read_gpu_utilization()) {
        EXPECT_EQ(window->metric_curves[2].value, "—");
        EXPECT_EQ(window->metric_curves[2].note, "non disponible sur cette machine");
    }
    if (!probe.read_battery_state()) {
        EXPECT_EQ(window->metric_curves[3].value, "—");
        EXPECT_EQ(window->metric_curves[3].note, "puissance non exposée par cette machine");
        EXPECT_FALSE(window->value<bool>("power_status_known"));
        EXPECT_EQ(window->text("power_source_text"), "—");
    }
}

}  // namespace
