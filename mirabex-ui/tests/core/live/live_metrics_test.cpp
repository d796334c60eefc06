/*
 * Feeds LiveMetrics scripted system readings, one sample per simulated second, and checks the
 * rings, card texts, core rows and power values derived from them. Loads come from the difference
 * between two counter readings, so a first sample can only set the reference. A read with nothing
 * scripted fails, which lets a test script just the sources it cares about; the failure shows up
 * as a gap in the ring. Expected texts are compared exactly, in French or English, including
 * rounding and the curve's coordinates.
 */
#include "core/live/live_metrics.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/scripted_provider.h"

using namespace mirabex::ui;
namespace hal = mirabex::hal;
using fakes::ScriptedProvider;

namespace {

// One failed result converts to the result type of each source, so the case tables can mix it with
// real readings.
const auto kFailed = hal::unavailable("lecture impossible");

// The frequency comes last here so that it can be left out, while CoreCounters takes it first.
hal::CoreCounters core(std::uint64_t idle, std::uint64_t kernel, std::uint64_t user,
                       std::optional<std::uint32_t> mhz = std::nullopt) {
    return hal::CoreCounters{mhz, idle, kernel, user};
}

// Copies gaps as nullopt, so one comparison covers the number of entries, their order and the
// place of each gap.
std::vector<std::optional<double>> entries_of(const MetricRing& ring) {
    std::vector<std::optional<double>> entries;
    for (std::size_t i = 0; i < ring.size(); ++i) entries.push_back(ring[i]);
    return entries;
}

constexpr std::uint64_t kGiB = 1024ULL * 1024 * 1024;

TEST(LiveMetrics, LoadFromSuccessiveTimeReadings) {
    const auto none = std::nullopt;
    struct Case {
        const char* name;
        std::vector<hal::HalResult<hal::SystemTimes>> readings;
        std::vector<std::optional<double>> expected;
    };
    // The fields are idle, kernel and user time, and kernel time includes idle time. The load is
    // (kernel + user - idle) / (kernel + user), taken on the differences. From {100, 200, 100} to
    // {175, 300, 100} the total grows by 100 and idle by 75, giving 25 %. After a failed reading
    // the difference spans both seconds: total 200, idle 50, so 75 %. In the last case the two
    // differences add up to more than 64 bits hold, and the load must still be 100 %.
    const Case cases[] = {
        {"the first reading has no reference", {hal::SystemTimes{100, 200, 100}}, {none}},
        {"busy share of kernel and user time",
         {hal::SystemTimes{100, 200, 100}, hal::SystemTimes{175, 300, 100}, hal::SystemTimes{175, 350, 150}},
         {none, 25.0, 100.0}},
        {"no time passed", {hal::SystemTimes{100, 200, 100}, hal::SystemTimes{100, 200, 100}}, {none, none}},
        {"a counter that goes down gives a gap and becomes the reference",
         {hal::SystemTimes{100, 200, 100}, hal::SystemTimes{50, 300, 100}, hal::SystemTimes{100, 400, 100}},
         {none, none, 50.0}},
        {"a failed reading keeps the reference",
         {hal::SystemTimes{0, 100, 0}, kFailed, hal::SystemTimes{50, 300, 0}},
         {none, none, 75.0}},
        {"more idle than total time is no load",
         {hal::SystemTimes{0, 100, 100}, hal::SystemTimes{500, 200, 100}},
         {none, 0.0}},
        {"the whole unsigned range",
         {hal::SystemTimes{0, 0, 0}, hal::SystemTimes{0, UINT64_MAX, UINT64_MAX}},
         {none, 100.0}},
    };
    for (const Case& c : cases) {
        // A new provider and new metrics for each case, or the first reading would find the
        // previous case's counters as its reference.
        ScriptedProvider provider;
        LiveMetrics metrics;
        for (const auto& reading : c.readings) {
            provider.times.push_back(reading);
            metrics.sample(provider);
        }
        EXPECT_EQ(entries_of(metrics.cpu()), c.expected) << c.name;
    }
}

// One failed source must not stop the later reads or keep a ring from advancing. If a ring skipped
// a second, its curve would no longer line up in time with the others.
TEST(LiveMetrics, EveryRingAdvancesEachSecondAndReadsInOrder) {
    ScriptedProvider provider;  // every read fails
    LiveMetrics metrics(4);
    metrics.sample(provider);
    metrics.sample(provider);
    EXPECT_EQ(provider.calls(), (std::vector<std::string>{"times", "cores", "memory", "gpu", "battery", "times",
                                                           "cores", "memory", "gpu", "battery"}));
    for (const MetricRing* ring : {&metrics.cpu(), &metrics.ram(), &metrics.gpu(), &metrics.power()}) {
        EXPECT_EQ(entries_of(*ring), (std::vector<std::optional<double>>{std::nullopt, std::nullopt}));
    }
    // The four cores exist from construction, before any successful read, and failed reads do not
    // remove them.
    ASSERT_EQ(metrics.cores().size(), 4U);
    for (const CoreMetrics& c : metrics.cores()) EXPECT_EQ(c.load.size(), 2U);
}

TEST(LiveMetrics, PerCoreReadingsFollowTheProcessorCount) {
    ScriptedProvider provider;
    LiveMetrics metrics(2);
    const auto none = std::nullopt;
    // Scripts one core reading and takes one sample; the other sources have nothing scripted and
    // fail.
    const auto tick = [&](hal::HalResult<std::vector<hal::CoreCounters>> cores) {
        provider.cores.push_back(std::move(cores));
        metrics.sample(provider);
    };

    tick(std::vector{core(0, 100, 0, 2400), core(0, 100, 0)});
    // Both cores gain 100 of total time. Core 0 gains 50 of idle time and core 1 none, hence 50 %
    // and 100 %.
    tick(std::vector{core(50, 200, 0, 2500), core(0, 200, 0)});
    ASSERT_EQ(metrics.cores().size(), 2U);
    EXPECT_EQ(entries_of(metrics.cores()[0].load), (std::vector<std::optional<double>>{none, 50.0}));
    EXPECT_EQ(entries_of(metrics.cores()[1].load), (std::vector<std::optional<double>>{none, 100.0}));
    EXPECT_EQ(metrics.cores()[0].frequency_mhz, 2500U);
    EXPECT_EQ(metrics.cores()[1].frequency_mhz, std::nullopt);

    // A failed read keeps the cores and their references, with a gap and no frequency.
    tick(kFailed);
    ASSERT_EQ(metrics.cores().size(), 2U);
    EXPECT_EQ(metrics.cores()[0].load.newest(), std::nullopt);
    EXPECT_EQ(metrics.cores()[0].frequency_mhz, std::nullopt);
    // The references are still those from before the failure, {50, 200} and {0, 200}. Core 0 gains
    // no idle time in 100, so 100 %; core 1 gains 100 idle in 100, so 0 %.
    tick(std::vector{core(50, 300, 0), core(100, 300, 0)});
    EXPECT_EQ(entries_of(metrics.cores()[0].load), (std::vector<std::optional<double>>{none, 50.0, none, 100.0}));
    EXPECT_EQ(metrics.cores()[1].load.newest(), 0.0);

    // Another processor count drops every core's history.
    tick(std::vector{core(0, 400, 0), core(0, 400, 0), core(0, 400, 0)});
    // Each core now holds a single gap: the old entries are gone, and so is the reference a load
    // would need.
    ASSERT_EQ(metrics.cores().size(), 3U);
    for (const CoreMetrics& c : metrics.cores()) {
        EXPECT_EQ(entries_of(c.load), (std::vector<std::optional<double>>{none}));
    }
}

// Without processor information the count is 0. Otherwise it is the thread count, 8 here, not the
// 4 beside it. The constructor applies the limit of 256 on its own, so a huge count passed to it
// directly does not create that many cores.
TEST(LiveMetrics, StartUpCoreCountIsClampedToTheProviderLimit) {
    hal::SystemReport report;
    EXPECT_EQ(initial_core_count(report), 0U);
    report.cpu = hal::CpuInfo{"cpu", 4, 8, 3000};
    EXPECT_EQ(initial_core_count(report), 8U);
    report.cpu->threads = 4'000'000'000U;
    EXPECT_EQ(initial_core_count(report), 256U);
    EXPECT_EQ(LiveMetrics(1'000'000'000).cores().size(), 256U);
}

TEST(LiveMetrics, MemoryUseAndNote) {
    struct Case {
        const char* name;
        hal::HalResult<hal::MemoryStatus> reading;
        std::optional<double> entry;
        const char* note;
    };
    // Use is total minus available: 16 - 12 = 4 GiB, or 25 %. Only the note is rounded; the ring
    // keeps the full value, which is compared exactly. More available than total counts as nothing
    // used instead of wrapping below zero. A total of zero leaves a gap, since there is nothing to
    // divide by, yet the note still shows the amounts, unlike after a failed read.
    const Case cases[] = {
        {"in use", hal::MemoryStatus{16 * kGiB, 12 * kGiB}, 25.0, "4.0 GiB / 16.0 GiB utilisés"},
        {"rounded to one decimal", hal::MemoryStatus{16'857'000'000, 13'421'772'800}, 3435227200.0 * 100.0 / 16857000000.0,
         "3.2 GiB / 15.7 GiB utilisés"},
        {"more available than total", hal::MemoryStatus{8 * kGiB, 9 * kGiB}, 0.0, "0.0 GiB / 8.0 GiB utilisés"},
        {"no total", hal::MemoryStatus{0, 0}, std::nullopt, "0.0 GiB / 0.0 GiB utilisés"},
        {"failed read", kFailed, std::nullopt, "non disponible sur cette machine"},
    };
    for (const Case& c : cases) {
        ScriptedProvider provider;
        provider.memory.push_back(c.reading);
        LiveMetrics metrics;
        metrics.sample(provider);
        EXPECT_EQ(metrics.ram().newest(), c.entry) << c.name;
        // The memory card is the second of the four.
        EXPECT_EQ(metrics.metric_cards(UiTexts::french(), {})[1].note, c.note) << c.name;
    }
}

TEST(LiveMetrics, PowerScaleRoundsTheLargestReadingUpToTens) {
    struct Case {
        std::vector<double> watts;
        const char* note_end;
        const char* curve;
    };
    // The scale is never below 10 W, and an exact multiple of ten stays as it is: 10.0 gives 10,
    // 10.01 gives 20. It follows the largest reading in the ring, not the newest, so 47.3 then
    // 12.5 gives 50. Heights count down from 100: 47.3 / 50 is 94.6 %, drawn at 5.4, and 12.5 / 50
    // is drawn at 75.0.
    const Case cases[] = {
        {{0.0}, " · 0–10 W", "M 1000.0 100.0"},
        {{10.0}, " · 0–10 W", "M 1000.0 0.0"},
        {{10.01}, " · 0–20 W", "M 1000.0 50.0"},
        {{47.3, 12.5}, " · 0–50 W", "M 983.1 5.4 L 1000.0 75.0"},
    };
    for (const Case& c : cases) {
        ScriptedProvider provider;
        LiveMetrics metrics;
        for (double w : c.watts) {
            provider.battery.push_back(hal::BatteryState{w, std::nullopt, std::nullopt, false});
            metrics.sample(provider);
        }
        const MetricCardData card = metrics.power_card(UiTexts::french());
        EXPECT_TRUE(card.note.ends_with(c.note_end)) << card.note;
        EXPECT_EQ(card.curve, c.curve);
    }
    // Never sampled, so there is no largest reading to scale by; the curve is the same placeholder
    // as for a ring of gaps.
    LiveMetrics empty;
    EXPECT_EQ(empty.power_card(UiTexts::french()).curve, "M 0 0");
}

TEST(LiveMetrics, TheFourCardsInBothLanguages) {
    ScriptedProvider provider;
    LiveMetrics metrics;
    const MetricCardLines lines{"Intel Core i7", "2 x 8 GiB DDR4", "Intel Iris Xe"};

    // First second: no reference for the loads, the GPU only takes its reference.
    provider.times.push_back(hal::SystemTimes{0, 100, 0});
    provider.memory.push_back(hal::MemoryStatus{16 * kGiB, 12 * kGiB});
    provider.battery.push_back(hal::BatteryState{12.34, 87, 135, false});
    metrics.sample(provider);
    std::vector<MetricCardData> cards = metrics.metric_cards(UiTexts::french(), lines);
    ASSERT_EQ(cards.size(), 4U);
    EXPECT_EQ(cards[0], (MetricCardData{"M 0 0", "non disponible sur cette machine", "Intel Core i7", "cpu",
                                        "Processeur", "—", 0.0F}));
    EXPECT_EQ(cards[1], (MetricCardData{"M 1000.0 75.0", "4.0 GiB / 16.0 GiB utilisés", "2 x 8 GiB DDR4", "ram",
                                        "Mémoire", "25 %", 25.0F}));
    EXPECT_EQ(cards[2], (MetricCardData{"M 0 0", "non disponible sur cette machine", "Intel Iris Xe", "gpu", "GPU",
                                        "—", 0.0F}));
    // 12.34 W on a 20 W scale is 61.7 %, drawn at 38.3. The last field is in watts, while the
    // other cards give a percentage.
    EXPECT_EQ(cards[3], (MetricCardData{"M 1000.0 38.3", "sur batterie · autonomie 135 min · 87 % · 0–20 W",
                                        "BatteryState · powrprof", "power", "Consommation", "12.3 W", 12.34F}));
    EXPECT_EQ(cards[3], metrics.power_card(UiTexts::french()));

    // Second second: everything present.
    provider.times.push_back(hal::SystemTimes{50, 200, 100});
    provider.gpu.push_back(hal::HalResult<double>(7.5));
    provider.battery.push_back(hal::BatteryState{30.0, std::nullopt, std::nullopt, true});
    metrics.sample(provider);
    cards = metrics.metric_cards(UiTexts::english(), lines);
    // Total time grows by 200 and idle by 50, so the load is 75 %.
    EXPECT_EQ(cards[0], (MetricCardData{"M 1000.0 25.0", "last 60 seconds", "Intel Core i7", "cpu", "Processor",
                                        "75 %", 75.0F}));
    EXPECT_EQ(cards[1].note, "not available on this machine");  // this second's memory read failed
    EXPECT_EQ(cards[1].value, "—");
    // Card values are rounded to whole percents, so 7.5 shows as 8.
    EXPECT_EQ(cards[2].value, "8 %");
    EXPECT_EQ(cards[2].note, "last 60 seconds");
    EXPECT_EQ(cards[3].note, "charging · 0–30 W");
    EXPECT_EQ(cards[3].value, "30.0 W");
    EXPECT_EQ(cards[3].caption, "Power draw");

    // Third second: no battery reading.
    metrics.sample(provider);
    cards = metrics.metric_cards(UiTexts::french(), lines);
    EXPECT_EQ(cards[3].value, "—");
    EXPECT_EQ(cards[3].note, "puissance non exposée par cette machine");
    EXPECT_EQ(cards[3].latest, 0.0F);
    // The scale is still 30 W because that reading remains in the ring, so 12.34 is drawn at 58.9.
    // Both points moved one slot left, and nothing is drawn at 1000.0, where this second's gap
    // lies.
    EXPECT_EQ(cards[3].curve, "M 966.1 58.9 L 983.1 0.0");
}

TEST(LiveMetrics, CoreRowsAverageAndBusiestCore) {
    ScriptedProvider provider;
    LiveMetrics metrics;
    provider.cores.push_back(std::vector{core(0, 100, 0), core(0, 100, 0), core(0, 100, 0), core(0, 100, 0)});
    metrics.sample(provider);
    // One reading gives no load yet, so both texts show a dash rather than 0 %.
    EXPECT_EQ(metrics.average_load_text(), "—");
    EXPECT_EQ(metrics.busiest_core_text(UiTexts::french()), "—");

    // Loads 13, 87, 0 (no time passed: a gap) and 87: the tie goes to the higher index.
    provider.cores.push_back(std::vector{core(87, 200, 0, 2400), core(13, 200, 0, 3150), core(0, 100, 0),
                                         core(13, 200, 0)});
    metrics.sample(provider);
    // The gap of core 2 is left out, so positions in this list are not core numbers. The busiest
    // core is still reported as 3, its real index, not 2.
    EXPECT_EQ(metrics.latest_core_loads(), (std::vector{13.0, 87.0, 87.0}));
    EXPECT_EQ(metrics.busiest_core(), (std::pair<std::size_t, double>{3, 87.0}));
    EXPECT_EQ(metrics.busiest_core_text(UiTexts::french()), "Cœur 3 · 87 %");
    EXPECT_EQ(metrics.busiest_core_text(UiTexts::english()), "Core 3 · 87 %");
    // The average covers just the cores with a load: (13 + 87 + 87) / 3 = 62.3. Counting the gap
    // as zero would give 47 %.
    EXPECT_EQ(metrics.average_load_text(), "62 %");

    const std::vector<CoreLoadRow> rows = metrics.core_rows(UiTexts::french());
    ASSERT_EQ(rows.size(), 4U);
    EXPECT_EQ(rows[0], (CoreLoadRow{"M 1000.0 87.0", "2.40 GHz", "Cœur 0", "13 %", 13.0F}));
    EXPECT_EQ(rows[1], (CoreLoadRow{"M 1000.0 13.0", "3.15 GHz", "Cœur 1", "87 %", 87.0F}));
    // Here the note stands for the missing frequency and the dash for the missing load.
    EXPECT_EQ(rows[2], (CoreLoadRow{"M 0 0", "non disponible sur cette machine", "Cœur 2", "—", 0.0F}));
    EXPECT_EQ(rows[3].label, "Cœur 3");
}

TEST(LiveMetrics, PowerValuesFromTheLastBatteryReading) {
    struct Case {
        const char* name;
        hal::HalResult<hal::BatteryState> reading;
        PowerValues expected;
    };
    // 8.25 lies exactly between two decimals and is formatted as 8.2, the even neighbour. A
    // missing percentage gives a dash as text but 0.0 as a number, so the number alone cannot tell
    // it from an empty battery.
    const Case cases[] = {
        {"no battery", kFailed, PowerValues{false, "—", "—", "—", 0.0, false}},
        {"full reading", hal::BatteryState{8.25, 64, 95, true}, PowerValues{true, "8.2 W", "64 %", "95 min", 64.0, true}},
        {"no percent, no minutes", hal::BatteryState{15.0, std::nullopt, std::nullopt, false},
         PowerValues{true, "15.0 W", "—", "—", 0.0, false}},
    };
    for (const Case& c : cases) {
        ScriptedProvider provider;
        provider.battery.push_back(c.reading);
        LiveMetrics metrics;
        metrics.sample(provider);
        EXPECT_EQ(metrics.power_values(), c.expected) << c.name;
    }
}

}  // namespace
