/*
 * Checks the ring that holds the last sixty seconds of a metric and the path text drawn from it.
 * Entries are pushed oldest first, with nullopt for a second without a reading. The curve places
 * each entry by its distance from the newest, so gaps must stay in the ring to keep the others in
 * their slots.
 */
#include "core/live/metric_ring.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

using namespace mirabex::ui;

namespace {

MetricRing ring_of(const std::vector<std::optional<double>>& entries) {
    MetricRing ring;
    for (const auto& entry : entries) ring.push(entry);
    return ring;
}

TEST(MetricRing, KeepsTheLastSixtyEntriesOldestFirst) {
    MetricRing ring;
    EXPECT_TRUE(ring.empty());
    // An empty ring and a newest gap both give nullopt; empty() tells them apart.
    EXPECT_EQ(ring.newest(), std::nullopt);
    EXPECT_EQ(ring.largest(), std::nullopt);
    // Pushes 0 to 63, then a gap. Five of the 65 entries fall out, so index 0 holds 5 and index 58
    // holds 63.
    for (int i = 0; i < 65; ++i) ring.push(i == 64 ? std::nullopt : std::optional<double>(i));
    ASSERT_EQ(ring.size(), 60U);
    EXPECT_EQ(ring[0], 5.0);
    EXPECT_EQ(ring[58], 63.0);
    EXPECT_EQ(ring[59], std::nullopt);
    EXPECT_EQ(ring.newest(), std::nullopt);  // the newest second is a gap
    EXPECT_EQ(ring.largest(), 63.0);
}

TEST(CurvePathText, DrawsEachReadingInItsSecondsSlot) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const auto none = std::nullopt;
    struct Case {
        const char* name;
        std::vector<std::optional<double>> entries;
        double scale;
        const char* expected;
    };
    // The newest entry is at x = 1000 and each older one 1000 / 59, about 16.9, further left. The
    // height is 100 - 100 * value / scale, so 10 on a scale of 100 is drawn at 90.0.
    const Case cases[] = {
        {"a gap starts a new stroke", {10.0, none, 50.0}, 100.0, "M 966.1 90.0 M 1000.0 50.0"},
        {"empty", {}, 100.0, "M 0 0"},
        {"only gaps", {none, none}, 100.0, "M 0 0"},
        {"two readings continue a stroke", {50.0, 50.0}, 100.0, "M 983.1 50.0 L 1000.0 50.0"},
        {"clamped to the scale and to zero", {250.0, -5.0}, 100.0, "M 983.1 0.0 L 1000.0 100.0"},
        {"a scale of zero counts as one", {0.5}, 0.0, "M 1000.0 50.0"},
        {"a scale below the epsilon counts as one", {0.25}, 1e-17, "M 1000.0 75.0"},
        {"power scale", {5.0, 20.0}, 20.0, "M 983.1 75.0 L 1000.0 0.0"},
        {"a NaN reading lies on the base line", {nan}, 100.0, "M 1000.0 100.0"},
    };
    for (const Case& c : cases) EXPECT_EQ(curve_path_text(ring_of(c.entries), c.scale), c.expected) << c.name;
}

TEST(CurvePathText, AFullRingSpansTheWholeWidth) {
    MetricRing ring;
    for (int i = 0; i < 61; ++i) ring.push(i);  // the first one is pushed out
    const std::string text = curve_path_text(ring, 100.0);
    EXPECT_EQ(text.rfind("M 0.0 99.0 L 16.9 98.0 L 33.9 97.0 ", 0), 0U) << text;
    EXPECT_TRUE(text.ends_with(" L 983.1 41.0 L 1000.0 40.0")) << text;
    // Sixty points without a gap make one stroke: one M, then 59 L.
    EXPECT_EQ(std::count(text.begin(), text.end(), 'L'), 59);
}

}  // namespace
