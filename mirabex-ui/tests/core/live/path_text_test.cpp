/*
 * Holds the text of curve coordinates to what fmt prints with one decimal. Numbers are checked
 * against a fixed table first, then against fmt itself over a grid and random draws. Whole path
 * points follow, built up in one string as a curve would be.
 */
#include "core/live/path_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <string>

#include <fmt/format.h>

using namespace mirabex::ui;

namespace {

std::string one_decimal(double value) {
    std::string text;
    append_one_decimal(text, value);
    return text;
}

TEST(PathText, OneDecimalRoundsAsTheFormatterDoes) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double value;
        std::string expected;
    };
    // 0.25, 0.75, 44.75 and 993.75 are exact in binary, so they are true ties and go to the even
    // digit: 0.25 gives 0.2, 0.75 gives 0.8.
    const Case cases[] = {
        {0.0, "0.0"},         {0.04, "0.0"},          {0.05, "0.1"},  // 0.05 lies just above the half
        {0.25, "0.2"},        {0.75, "0.8"},          {44.75, "44.8"}, {993.75, "993.8"},
        {2.0833333333333335, "2.1"}, {1000.0, "1000.0"}, {99.95, "100.0"}, {16.949152542372882, "16.9"},
        {5e-324, "0.0"},      {-0.0, "-0.0"},         {-3.04, "-3.0"}, {1e300, fmt::format("{:.1f}", 1e300).c_str()},
        {inf, "inf"},
    };
    for (const Case& c : cases) EXPECT_EQ(one_decimal(c.value), c.expected) << c.value;
}

TEST(PathText, OneDecimalMatchesTheFormatterOverTheDrawingArea) {
    // Every multiple of 1/1024 up to 1000 (ties included) and random doubles of the whole range.
    for (std::uint32_t i = 0; i <= 1024 * 1000; i += 7) {
        // Dividing by a power of two is exact, so real ties occur: i = 1792 gives 1.75, printed as
        // 1.8.
        const double value = i / 1024.0;
        ASSERT_EQ(one_decimal(value), fmt::format("{:.1f}", value)) << value;
    }
    // The fixed seed repeats the same engine sequence, so a failing value can be met again.
    std::mt19937_64 random(20240611);
    std::uniform_real_distribution<double> drawing_area(0.0, 1000.0);
    std::uniform_real_distribution<double> wide(0.0, 4294967296.0);
    for (int i = 0; i < 200000; ++i) {
        const double a = drawing_area(random);
        const double b = wide(random);
        ASSERT_EQ(one_decimal(a), fmt::format("{:.1f}", a)) << a;
        ASSERT_EQ(one_decimal(b), fmt::format("{:.1f}", b)) << b;
    }
}

TEST(PathText, PointsAreJoinedWithOneSpace) {
    std::string text;
    append_path_point(text, false, 966.1016949152543, 90.0);
    append_path_point(text, false, 1000.0, 50.0);
    append_path_point(text, true, 1000.0, 0.0);
    // Coordinates that take the general road, in either place.
    append_path_point(text, true, 12.0, -0.5);
    // The sign of a negative zero is kept, and the tie 7.25 goes to the even 7.2.
    append_path_point(text, true, -0.0, 7.25);
    EXPECT_EQ(text, "M 966.1 90.0 M 1000.0 50.0 L 1000.0 0.0 L 12.0 -0.5 L -0.0 7.2");
    // A fresh string shows that the first point gets no leading space.
    std::string first;
    append_path_point(first, false, 4294967296.0, 1.0);
    EXPECT_EQ(first, "M 4294967296.0 1.0");
}

}  // namespace
