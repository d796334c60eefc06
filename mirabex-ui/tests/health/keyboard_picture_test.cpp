// The keyboard picture's keys and where they go. Captions are measured here by a stand-in:
// 7 px per character and an ellipsis of 8 px, so a one-character key cannot get narrower.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "window/keyboard_picture.h"

using namespace mirabex::ui;

namespace {

constexpr float kEllipsis = 8.0F;

KeyMeasure measure(const KeySpec& key) {
    const auto natural = static_cast<float>(7 * key.caption.size());
    return KeyMeasure{std::min(natural, kEllipsis), natural, key.units};
}

std::vector<KeyMeasure> row_keys(std::size_t row) {
    std::vector<KeyMeasure> keys;
    for (const KeySpec& key : keyboard_row(row)) keys.push_back(measure(key));
    return keys;
}

double unit_sum(std::size_t row) {
    double sum = 0;
    for (const KeySpec& key : keyboard_row(row)) sum += key.units;
    return sum;
}

double preferred_sum(std::size_t row) {
    double sum = 0;
    for (const KeyMeasure& w : row_keys(row)) sum += w.preferred;
    return sum + kKeyGap * static_cast<double>(keyboard_row(row).size() - 1);
}

TEST(KeyboardPicture, HoldsSixtyFourKeysInFiveRowsWithTheirUnits) {
    const std::size_t counts[] = {14, 14, 13, 12, 11};
    const double sums[] = {14.85, 14.6, 14.4, 13.6, 14.2};
    int wide_keys = 0;
    for (std::size_t r = 0; r < kKeyboardRowCount; ++r) {
        EXPECT_EQ(keyboard_row(r).size(), counts[r]) << "row " << r + 1;
        EXPECT_NEAR(unit_sum(r), sums[r], 1e-5) << "row " << r + 1;
        for (const KeySpec& key : keyboard_row(r)) wide_keys += key.units != 1.0F ? 1 : 0;
    }
    EXPECT_EQ(keyboard_key_count(), 64U);
    EXPECT_EQ(wide_keys, 9);
    EXPECT_TRUE(keyboard_row(kKeyboardRowCount).empty()) << "no sixth row";

    EXPECT_EQ(keyboard_row(0).front().caption, "Esc");
    EXPECT_EQ(keyboard_row(1).back().caption, "\\");
    EXPECT_EQ(keyboard_row(2)[11].caption, "'");
    EXPECT_EQ(keyboard_row(4)[4].caption, "");
    EXPECT_FLOAT_EQ(keyboard_row(4)[4].units, 4.2F);
    EXPECT_EQ(keyboard_row(4).back().caption, "Right");
}

// A surplus goes to every key in proportion to its units, on top of its natural width, and
// every row ends at the picture's inner right edge whatever its unit sum; keys follow one
// another 4 px apart from the row's left edge.
TEST(KeyboardPicture, RowsShareTheirSurplusByUnitsAndSpanTheWholeWidth) {
    for (const double width : {784.0, 524.0}) {
        for (std::size_t r = 0; r < kKeyboardRowCount; ++r) {
            SCOPED_TRACE("width " + std::to_string(width) + ", row " + std::to_string(r + 1));
            const std::vector<KeyMeasure> keys = row_keys(r);
            const std::vector<CellPlacement> cells = keyboard_row_cells(keys, width);
            ASSERT_EQ(cells.size(), keyboard_row(r).size());
            const double surplus = width - 28 - preferred_sum(r);
            ASSERT_GT(surplus, 0);
            EXPECT_FLOAT_EQ(cells.front().position, 0);
            for (std::size_t k = 0; k < cells.size(); ++k) {
                const double expected = keys[k].preferred + surplus * keys[k].units / unit_sum(r);
                EXPECT_NEAR(cells[k].size, expected, 1e-4) << "key " << k;
                if (k > 0) {
                    EXPECT_FLOAT_EQ(cells[k].position, cells[k - 1].position + cells[k - 1].size + 4);
                }
            }
            EXPECT_NEAR(14 + cells.back().position + cells.back().size, width - 14, 1e-3);
        }
    }
}

TEST(KeyboardPicture, TheSpaceBarTakesOnlyItsShareAndBothShiftKeysMatch) {
    for (const double width : {784.0, 524.0, 1000.5}) {
        const std::vector<CellPlacement> bottom = keyboard_row_cells(row_keys(4), width);
        const double surplus = width - 28 - preferred_sum(4);
        EXPECT_NEAR(bottom[4].size, surplus * 4.2 / 14.2, 1e-4) << "an empty caption has no width of its own";
        const std::vector<CellPlacement> shifts = keyboard_row_cells(row_keys(3), width);
        EXPECT_FLOAT_EQ(shifts.front().size, shifts.back().size);
    }
    // Without a surplus the space bar has no width at all.
    const std::vector<CellPlacement> tight = keyboard_row_cells(row_keys(4), 28 + preferred_sum(4));
    EXPECT_NEAR(tight[4].size, 0, 1e-4);
}

// Row 4 twenty pixels short of its natural width: only the two Shift keys are wider than an
// ellipsis, so they give ten pixels each and the letters keep their natural width.
TEST(KeyboardPicture, AShortfallShrinksOnlyTheKeysAboveTheirMinimum) {
    const std::vector<KeyMeasure> keys = row_keys(3);
    const double width = 28 + preferred_sum(3) - 20;
    const std::vector<CellPlacement> cells = keyboard_row_cells(keys, width);
    EXPECT_NEAR(cells.front().size, keys.front().preferred - 10, 1e-4);
    EXPECT_NEAR(cells.back().size, keys.back().preferred - 10, 1e-4);
    for (std::size_t k = 1; k + 1 < cells.size(); ++k) EXPECT_FLOAT_EQ(cells[k].size, keys[k].preferred);
    EXPECT_NEAR(cells.back().position + cells.back().size, width - 28, 1e-3);
}

TEST(KeyboardPicture, ARowThatCannotHoldItsMinimumsRunsPastTheRightEdge) {
    const std::vector<KeyMeasure> keys = row_keys(0);
    const std::vector<CellPlacement> cells = keyboard_row_cells(keys, 100);
    for (std::size_t k = 0; k < cells.size(); ++k) EXPECT_FLOAT_EQ(cells[k].size, keys[k].minimum) << "key " << k;
    EXPECT_GT(cells.back().position + cells.back().size, 100 - 28);
    for (std::size_t k = 1; k < cells.size(); ++k) {
        EXPECT_FLOAT_EQ(cells[k].position, cells[k - 1].position + cells[k - 1].size + 4);
    }
}

TEST(KeyboardPicture, RowsSitAtFixedHeightsWhateverThePictureHeight) {
    for (const double height : {169.0, 300.0, 40.0}) {
        const std::vector<CellPlacement> rows = keyboard_row_places(height);
        ASSERT_EQ(rows.size(), 5U);
        const float tops[] = {14, 43, 72, 101, 130};
        for (std::size_t r = 0; r < rows.size(); ++r) {
            EXPECT_FLOAT_EQ(rows[r].position, tops[r]) << "height " << height << ", row " << r + 1;
            EXPECT_FLOAT_EQ(rows[r].size, 25);
        }
    }
    const LayoutInfo height = keyboard_picture_height_info();
    EXPECT_EQ(height, (LayoutInfo{169, 169, 169, 0}));
}

}  // namespace
