/*
 * Covers the two steps between a system report and the charts. First a report is reduced to one
 * sample, where whatever was not reported stays absent; then samples are stored in a bounded
 * history with stamps in whole seconds. All times are handed in by the tests, so limits such as
 * eight hours are reached without waiting.
 */
#include "core/live/thermal_history.h"
#include "core/live/thermal_statistics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace mirabex::ui;
using namespace std::chrono_literals;
namespace hal = mirabex::hal;

namespace {

// The name is the same for all processors, since the expected samples depend only on the three
// numbers.
hal::LogicalProcessorInfo processor(std::optional<double> load, std::optional<std::uint32_t> mhz,
                                    std::optional<double> performance) {
    return hal::LogicalProcessorInfo{"cpu", load, mhz, performance};
}

TEST(ThermalStatistics, TakesTheHottestFiniteZoneAndTheMeansOfWhatIsReported) {
    struct Case {
        const char* name;
        hal::SystemReport report;
        ThermalSample expected;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();

    hal::SystemReport full;
    // Infinity would win a plain maximum and NaN would upset the comparisons; both must be passed
    // over to reach 61.0.
    full.processor_temperatures = std::vector<hal::ProcessorTemperature>{{"a", 48.5}, {"b", nan}, {"c", 61.0}, {"d", inf}};
    // Each mean divides by the processors that report that value, not by all three: (2000 + 3000)
    // / 2 = 2500, (10 + 30) / 2 = 20 and (80 + 100) / 2 = 90.
    full.logical_processors = std::vector{processor(10.0, 2000, 80.0), processor(std::nullopt, 3000, std::nullopt),
                                          processor(30.0, std::nullopt, 100.0)};
    full.battery_status = hal::BatteryStatusInfo{true, false, true, 12500, std::nullopt};

    // When no zone is finite the temperature is absent, not NaN, and a processor that reports
    // nothing gives no mean rather than a mean of 0.
    hal::SystemReport not_finite;
    not_finite.processor_temperatures = std::vector<hal::ProcessorTemperature>{{"a", nan}, {"b", -inf}};
    not_finite.logical_processors = std::vector{processor(std::nullopt, std::nullopt, std::nullopt)};

    // These lists are present but empty, unlike those of a default report; a mean over them must
    // not divide by zero.
    hal::SystemReport empty_lists;
    empty_lists.processor_temperatures.emplace();
    empty_lists.logical_processors.emplace();
    empty_lists.battery_status = hal::BatteryStatusInfo{};

    const Case cases[] = {
        {"full report", full, ThermalSample{61.0, 2500.0, 20.0, 90.0, 12500, true}},
        {"no finite zone, no value", not_finite, ThermalSample{}},
        {"empty lists", empty_lists, ThermalSample{}},
        {"empty report", hal::SystemReport{}, ThermalSample{}},
    };
    for (const Case& c : cases) EXPECT_EQ(thermal_statistics(c.report), c.expected) << c.name;
}

TEST(ThermalHistory, KeepsTheNewestEightHours) {
    const auto start = ThermalHistory::Clock::time_point{} + 1h;
    ThermalHistory history(start);
    // Eight hours at one sample per 5 s make 28800 / 5 = 5760 entries, so 5761 pushes force out
    // exactly one. The value i tells which one went.
    for (int i = 0; i < 5761; ++i) {
        history.push(ThermalSample{.temperature_c = double(i)}, start + std::chrono::seconds(5 * i));
    }
    ASSERT_EQ(history.size(), 5760U);
    EXPECT_EQ(history.entries().front().sample.temperature_c, 1.0);  // the first sample has gone
    EXPECT_EQ(history.entries().front().elapsed_s, 5U);
    EXPECT_EQ(history.entries().back().sample.temperature_c, 5760.0);
    EXPECT_EQ(history.entries().back().elapsed_s, 28800U);
}

TEST(ThermalHistory, StampsCountWholeSecondsFromTheStartThroughAReset) {
    const auto start = ThermalHistory::Clock::time_point{} + 10s;
    ThermalHistory history(start);
    history.push(std::nullopt, start - 3s);    // a clock before the start counts as the start
    history.push(std::nullopt, start + 1999ms);  // whole seconds, rounded down
    ASSERT_EQ(history.size(), 2U);
    EXPECT_EQ(history.entries()[0].elapsed_s, 0U);
    EXPECT_EQ(history.entries()[1].elapsed_s, 1U);
    EXPECT_EQ(history.entries()[1].sample, ThermalSample{});  // an absent message has no value

    // Clearing drops the entries but keeps the start, so the next stamp is 125 and does not count
    // again from 0.
    history.clear();
    EXPECT_TRUE(history.empty());
    EXPECT_EQ(history.started(), start);
    history.push(ThermalSample{.temperature_c = 50.0}, start + 125s);
    EXPECT_EQ(history.entries().front().elapsed_s, 125U);

    // A time earlier than the newest entry's is held at that entry's stamp, 125, which keeps the
    // stamps in order.
    history.push(ThermalSample{}, start + 100s);  // never backwards
    EXPECT_EQ(history.entries().back().elapsed_s, 125U);
}

TEST(ThermalHistory, NewestSamplesAreOldestFirst) {
    // All pushes share one instant: entries with equal stamps are all kept, in the order of
    // pushing.
    const auto start = ThermalHistory::Clock::time_point{};
    ThermalHistory history(start);
    EXPECT_TRUE(history.newest_samples(3).empty());
    history.push(ThermalSample{.load_percent = 1.0}, start);
    history.push(ThermalSample{.load_percent = 2.0}, start);
    // Asking for more than there is returns the two present, without padding.
    EXPECT_EQ(history.newest_samples(3),
              (std::vector{ThermalSample{.load_percent = 1.0}, ThermalSample{.load_percent = 2.0}}));
    history.push(std::nullopt, start);
    history.push(ThermalSample{.load_percent = 4.0}, start);
    // Of four entries the oldest is left out, and the message without value counts as one of the
    // three, as an empty sample.
    EXPECT_EQ(history.newest_samples(3),
              (std::vector{ThermalSample{.load_percent = 2.0}, ThermalSample{}, ThermalSample{.load_percent = 4.0}}));
}

}  // namespace
