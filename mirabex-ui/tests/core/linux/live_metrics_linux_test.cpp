// The live metrics through the real Linux provider: on this machine's own counters, held to what
// its /proc and /sys say, and on a laptop root of the test's own whose every figure is known.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <thread>

#include "core/actions/metrics_timer.h"
#include "core/actions/ui_controller.h"
#include "mirabex/hal/native.h"
#include "mirabex/hal/roots.h"
#include "support/linux/machine_roots.h"
#include "support/recording_window.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

using namespace mirabex::ui;
namespace hal = mirabex::hal;
namespace hal_testing = mirabex::testing;

namespace {

// Whether a drm card of the machine publishes its engine load, read without the backend.
bool gpu_load_published(const hal::linux_backend::LinuxRoots& roots) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(roots.sys + "/class/drm", error)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("card", 0) != 0 || name.find('-') != std::string::npos) continue;
        if (hal_testing::read_attribute((entry.path() / "device" / "gpu_busy_percent").string())) return true;
    }
    return false;
}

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
        // The kernel counts processor time in ticks of 10 ms: a second gives every counter time to move.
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

    // What the machine's own files say decides what the cards must show.
    const auto roots = hal::linux_backend::system_roots();
    const hal_testing::MachineFacts facts = hal_testing::read_machine_facts(roots);
    EXPECT_EQ(window->value<int>("logical_core_count"), static_cast<int>(facts.stat_cpus));
    if (gpu_load_published(roots)) {
        EXPECT_TRUE(std::regex_match(window->metric_curves[2].value, percent)) << window->metric_curves[2].value;
        EXPECT_EQ(window->metric_curves[2].note, "60 dernières secondes");
    } else {
        EXPECT_EQ(window->metric_curves[2].value, "—");
        EXPECT_EQ(window->metric_curves[2].note, "non disponible sur cette machine");
    }
    if (!facts.system_battery) {
        EXPECT_EQ(window->metric_curves[3].value, "—");
        EXPECT_EQ(window->metric_curves[3].note, "puissance non exposée par cette machine");
        EXPECT_FALSE(window->value<bool>("power_status_known"));
        EXPECT_EQ(window->text("power_source_text"), "—");
    } else if (facts.battery_status == "Discharging") {
        // A discharging battery always measures its flow (it may be 0.0 W between two readings).
        EXPECT_TRUE(std::regex_match(window->metric_curves[3].value, std::regex("[0-9]+\\.[0-9] W")))
            << window->metric_curves[3].value;
    }
}

// Four processors of the laptop root, each with its own share of 120 ticks busy between two
// readings, 8 GiB of which 3.4 are used, a drm card at 37 % and a battery discharging at 7.25 W.
TEST(LiveMetricsOnALaptopRoot, EveryFigureFromTheRootsFiles) {
    hal_testing::TempDir root;
    hal_testing::write_laptop_root(root.fs_path(), false);
    std::filesystem::create_directories(root.fs_path() / "sys/class/drm/card0/device");
    std::ofstream(root.fs_path() / "sys/class/drm/card0/device/gpu_busy_percent") << "37\n";
    hal_testing::ScopedEnv env;
    env.set("MIRABEX_LINUX_ROOT", root.path());

    auto window = std::make_shared<fakes::RecordingWindow>();
    auto provider = std::make_shared<hal::NativeHardwareProvider>();
    MetricsTimerState state{LiveMetrics(), MetricCardLines{"p", "m", "g"}, window, &UiTexts::french(), provider};
    UiController::on_metrics_timer(state);
    EXPECT_EQ(window->metric_curves.at(0).value, "—");

    // user nice system idle: the whole machine 30 of 120 busy; the cores 25, 50, 75 and 10 %.
    std::ofstream(root.fs_path() / "proc/stat", std::ios::trunc)
        << "cpu  85016 5 31572 623229 793 10 1216 7 0 0\n"
           "cpu0 21358 1 7506 155787 198 2 311 2 0 0\n"
           "cpu1 21703 1 7753 156230 224 3 288 2 0 0\n"
           "cpu2 21105 2 8157 155666 187 3 309 2 0 0\n"
           "cpu3 21012 1 8156 155744 184 2 308 1 0 0\n"
           "intr 12345 0 0\nctxt 999\nbtime 1700000000\n";
    UiController::on_metrics_timer(state);

    ASSERT_EQ(window->metric_curves.size(), 4U);
    const auto card = [&](std::size_t i) { return std::pair(window->metric_curves[i].value, window->metric_curves[i].note); };
    EXPECT_EQ(card(0), std::pair(std::string("25 %"), std::string("60 dernières secondes")));
    EXPECT_EQ(card(1), std::pair(std::string("44 %"), std::string("3.4 GiB / 7.7 GiB utilisés")));
    EXPECT_EQ(card(2), std::pair(std::string("37 %"), std::string("60 dernières secondes")));
    // 15.075 Wh at 7.25 W: 7485 s, 125 minutes rounded up.
    EXPECT_EQ(card(3), std::pair(std::string("7.2 W"), std::string("sur batterie · autonomie 125 min · 75 % · 0–10 W")));

    EXPECT_EQ(window->value<int>("logical_core_count"), 4);
    ASSERT_EQ(window->core_rows.size(), 4U);
    const char* loads[] = {"25 %", "50 %", "75 %", "10 %"};
    const char* clocks[] = {"1.80 GHz", "1.90 GHz", "2.00 GHz", "2.10 GHz"};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(window->core_rows[i].label, "Cœur " + std::to_string(i));
        EXPECT_EQ(window->core_rows[i].load, loads[i]);
        EXPECT_EQ(window->core_rows[i].frequency, clocks[i]);
    }
    EXPECT_EQ(window->text("average_load_text"), "40 %");
    EXPECT_EQ(window->text("busiest_core_text"), "Cœur 2 · 75 %");

    EXPECT_TRUE(window->value<bool>("power_status_known"));
    EXPECT_EQ(window->text("power_source_text"), "7.2 W");
    EXPECT_EQ(window->text("battery_percent_text"), "75 %");
    EXPECT_EQ(window->text("power_rate_text"), "125 min");
    EXPECT_EQ(window->value<double>("battery_percent"), 75.0);
    EXPECT_FALSE(window->value<bool>("battery_charging"));
}

}  // namespace
