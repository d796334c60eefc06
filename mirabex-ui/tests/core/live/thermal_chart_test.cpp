/*
 * Checks how a thermal history becomes curve text, the two metric cards and the CSV export. Each
 * test builds its history from entries stamped in seconds after one common start, then compares
 * whole strings or cards. The curve groups entries by minute, while the cards' current values come
 * from the newest entry alone and the CSV writes a line per entry.
 */
#include "core/live/thermal_chart.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace mirabex::ui;
using namespace std::chrono_literals;

namespace {

// An arbitrary fixed start: the results depend only on the distance from it, so no test reads the
// real clock.
const auto kStart = ThermalHistory::Clock::time_point{} + 1h;

// A sample without value stands for a sampling that brought nothing; it still takes its place in
// the history.
struct Stamped {
    std::uint64_t seconds;
    std::optional<ThermalSample> sample;
};

// Entries are pushed as listed, so they must be given in rising time: a history does not let its
// stamps go backwards.
ThermalHistory history_of(const std::vector<Stamped>& entries) {
    ThermalHistory history(kStart);
    for (const Stamped& e : entries) history.push(e.sample, kStart + std::chrono::seconds(e.seconds));
    return history;
}

ThermalSample celsius(double t) { return ThermalSample{.temperature_c = t}; }
ThermalSample mhz(double f) { return ThermalSample{.frequency_mhz = f}; }

TEST(MinuteCurvePathText, OnePointPerMinuteOverEightHours) {
    struct Case {
        const char* name;
        std::vector<Stamped> entries;
        ThermalField field;
        double scale;
        const char* expected;
    };
    // The newest minute lies at x = 1000 and each minute of age moves a point left by 1000/480: an
    // age of 3 gives 993.75, printed 993.8, and 479 gives 2.083, printed 2.1. Height counts down
    // from the top, y = 100 - 100 * mean / scale, so 20 on a scale of 100 lies at 80. The mean of
    // 40 and 60 is 50, as the entry without value is not counted.
    const Case cases[] = {
        {"empty", {}, ThermalField::temperature, 100.0, "M 0 0"},
        {"no value", {{0, std::nullopt}, {5, mhz(2000)}}, ThermalField::temperature, 100.0, "M 0 0"},
        {"the minute's mean, newest at the right edge", {{0, celsius(40)}, {30, celsius(60)}, {55, std::nullopt}},
         ThermalField::temperature, 100.0, "M 1000.0 50.0"},
        {"consecutive minutes continue the stroke", {{0, celsius(20)}, {60, celsius(80)}},
         ThermalField::temperature, 100.0, "M 997.9 80.0 L 1000.0 20.0"},
        {"a minute without value starts a new stroke",
         {{0, celsius(20)}, {60, std::nullopt}, {120, celsius(30)}, {180, celsius(40)}},
         ThermalField::temperature, 100.0, "M 993.8 80.0 M 997.9 70.0 L 1000.0 60.0"},
        {"479 minutes old is drawn, 480 is not",
         {{0, celsius(50)}, {60, celsius(50)}, {480 * 60, celsius(50)}},
         ThermalField::temperature, 100.0, "M 2.1 50.0 M 1000.0 50.0"},
        {"the newest entry sets the last minute even without value", {{0, celsius(50)}, {600, std::nullopt}},
         ThermalField::temperature, 100.0, "M 979.2 50.0"},
        {"clamped to the scale", {{0, celsius(120)}}, ThermalField::temperature, 100.0, "M 1000.0 0.0"},
        {"negative means lie on the base line", {{0, celsius(-10)}}, ThermalField::temperature, 100.0,
         "M 1000.0 100.0"},
        {"frequency at its scale", {{0, mhz(1000)}, {60, mhz(4000)}}, ThermalField::frequency, 4000.0,
         "M 997.9 75.0 L 1000.0 0.0"},
        {"a scale of zero counts as one", {{0, mhz(0)}}, ThermalField::frequency, 0.0, "M 1000.0 100.0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(minute_curve_path_text(history_of(c.entries), c.field, c.scale), c.expected) << c.name;
    }
}

TEST(ThermalChartRows, EmptyHistory) {
    const ThermalHistory history(kStart);
    const std::vector<MetricCardData> rows = thermal_chart_rows(history, UiTexts::french());
    ASSERT_EQ(rows.size(), 2U);
    // With nothing to show, the texts hold a dash rather than a zero, and the ratio is 0.
    EXPECT_EQ(rows[0], (MetricCardData{"M 0 0", "max — °C", "Processeur", "temp", "Température processeur", "—", 0.0F}));
    EXPECT_EQ(rows[1], (MetricCardData{"M 0 0", "max — MHz", "Processeur", "freq", "Fréquence processeur", "—", 0.0F}));
}

TEST(ThermalChartRows, NewestValuesMaximaAndRatios) {
    const ThermalHistory history = history_of({
        {0, ThermalSample{.temperature_c = 55.25, .frequency_mhz = 3600.4}},
        {60, ThermalSample{.temperature_c = 120.0, .frequency_mhz = 1800.0}},
    });
    std::vector<MetricCardData> rows = thermal_chart_rows(history, UiTexts::english());
    // 55.25 on the fixed scale of 100 lies at 44.75, printed 44.8. The 120 is clamped in the curve
    // and in the ratio, but the texts keep it as measured.
    EXPECT_EQ(rows[0], (MetricCardData{"M 997.9 44.8 L 1000.0 0.0", "max 120.0 °C", "Processor", "temp",
                                       "Processor temperature", "120.0 °C", 1.0F}));
    // Frequency is scaled by its own maximum, 3600.4: the first point touches the top and 1800
    // lies at 50.006, printed 50.0. The ratio is divided in double and then narrowed, so that the
    // exact comparison holds.
    EXPECT_EQ(rows[1], (MetricCardData{"M 997.9 0.0 L 1000.0 50.0", "max 3600 MHz", "Processor", "freq",
                                       "Processor frequency", "1800 MHz", static_cast<float>(1800.0 / 3600.4)}));

    // The newest entry has no value: its cards show dashes, the maxima stay.
    ThermalHistory later = history;
    // 65 s falls in the same minute as the 120 °C entry, whose mean is still there; the dash shows
    // that the card does not fall back on it.
    later.push(std::nullopt, kStart + 65s);
    rows = thermal_chart_rows(later, UiTexts::french());
    EXPECT_EQ(rows[0].value, "—");
    EXPECT_EQ(rows[0].note, "max 120.0 °C");
    EXPECT_EQ(rows[0].latest, 0.0F);
    EXPECT_EQ(rows[1].value, "—");
    EXPECT_EQ(rows[1].note, "max 3600 MHz");
}

TEST(ThermalChartRows, AZeroFrequencyHasTheScaleOne) {
    // The maximum is 0 here, and dividing by it would give no number. The zero is still a reported
    // value, so the card says "0 MHz" and not a dash.
    const std::vector<MetricCardData> rows = thermal_chart_rows(history_of({{0, mhz(0)}}), UiTexts::french());
    EXPECT_EQ(rows[1].curve, "M 1000.0 100.0");
    EXPECT_EQ(rows[1].value, "0 MHz");
    EXPECT_EQ(rows[1].latest, 0.0F);
}

TEST(ThermalCsv, EveryEntryOldestFirst) {
    EXPECT_EQ(thermal_csv(ThermalHistory(kStart)), "elapsed_s,temperature_c,frequency_mhz\n");
    EXPECT_EQ(thermal_csv(history_of({{7, std::nullopt}})), "elapsed_s,temperature_c,frequency_mhz\n7,,\n");
    // Absent values leave their field empty but keep the commas, so each line has three columns.
    // Temperatures take one decimal (61.25 is a tie and gives 61.2), frequencies none, and the
    // load is not exported.
    EXPECT_EQ(thermal_csv(history_of({
                  {5, ThermalSample{.temperature_c = 61.25, .frequency_mhz = 2399.5, .load_percent = 12.0}},
                  {10, celsius(-3.04)},
                  {15, mhz(800)},
              })),
              "elapsed_s,temperature_c,frequency_mhz\n"
              "5,61.2,2400\n"
              "10,-3.0,\n"
              "15,,800\n");
}

}  // namespace
