// The box layout on its own: how a length is shared among cells with bounds and stretch
// factors, and what a layout asks of its parent.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <vector>

#include "window/box_layout.h"

using namespace mirabex::ui;

namespace {

constexpr float kNone = kUnboundedLength;

struct ShareCase {
    const char* name;
    std::vector<LayoutInfo> cells;
    double length;
    BoxSpacing box;
    std::vector<float> expected_sizes;
};

void PrintTo(const ShareCase& c, std::ostream* out) { *out << c.name; }

class BoxLayoutShare : public ::testing::TestWithParam<ShareCase> {};

TEST_P(BoxLayoutShare, GivesEachCellItsShare) {
    const ShareCase& c = GetParam();
    const std::vector<CellPlacement> placed = solve_box_layout(c.cells, c.length, c.box);
    ASSERT_EQ(placed.size(), c.expected_sizes.size());
    for (std::size_t i = 0; i < placed.size(); ++i) {
        EXPECT_NEAR(placed[i].size, c.expected_sizes[i], 1e-4) << "cell " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BoxLayoutShare,
    ::testing::Values(
        // 100 spare: 1 : 3.
        ShareCase{"surplus_by_stretch", {{0, kNone, 10, 1}, {0, kNone, 10, 3}}, 120, {}, {35, 85}},
        // A cell that reaches its maximum stops; the rest goes to the other one.
        ShareCase{"surplus_past_a_maximum", {{0, 20, 10, 1}, {0, kNone, 10, 1}}, 120, {}, {20, 100}},
        // A cell without stretch keeps its preferred length.
        ShareCase{"surplus_skips_rigid_cells", {{0, kNone, 10, 0}, {0, kNone, 10, 2}}, 100, {}, {10, 90}},
        // Paddings and spacing are taken first: 100 - 5 - 5 - 2 x 10 = 70 for three cells.
        ShareCase{"paddings_and_spacing", {{0, kNone, 0, 1}, {0, kNone, 0, 1}, {0, kNone, 0, 1}}, 100, {5, 5, 10},
                  {70.0F / 3, 70.0F / 3, 70.0F / 3}},
        // 30 short: taken 1 : 2.
        ShareCase{"shortfall_by_stretch", {{0, kNone, 50, 1}, {0, kNone, 50, 2}}, 70, {}, {40, 30}},
        // The second cell stops at its minimum of 45; the first gives the rest.
        ShareCase{"shortfall_past_a_minimum", {{0, kNone, 50, 1}, {45, kNone, 50, 1}}, 60, {}, {15, 45}},
        // Nothing can give: every cell at its minimum, the row longer than the length.
        ShareCase{"overflow", {{30, kNone, 40, 1}, {30, kNone, 40, 1}}, 20, {}, {30, 30}},
        // A preferred length outside the bounds starts at the nearest bound.
        ShareCase{"preferred_clamped", {{20, 30, 50, 0}, {20, 30, 5, 0}}, 200, {}, {30, 20}},
        // Crossed bounds: the minimum wins.
        ShareCase{"crossed_bounds", {{40, 10, 25, 1}}, 100, {}, {40}},
        ShareCase{"no_cells", {}, 100, {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BoxLayout, CellsFollowOneAnotherFromTheLeadingPadding) {
    const std::vector<LayoutInfo> cells = {{0, kNone, 10.3F, 1}, {0, kNone, 7.1F, 1.7F}, {0, kNone, 0, 4.2F}};
    const std::vector<CellPlacement> placed = solve_box_layout(cells, 333.3, {14, 14, 4});
    ASSERT_EQ(placed.size(), 3U);
    EXPECT_FLOAT_EQ(placed[0].position, 14);
    for (std::size_t i = 1; i < placed.size(); ++i) {
        EXPECT_FLOAT_EQ(placed[i].position, placed[i - 1].position + placed[i - 1].size + 4) << "cell " << i;
    }
    EXPECT_NEAR(placed.back().position + placed.back().size, 333.3 - 14, 1e-4);
}

TEST(BoxLayout, InfoAlongTheAxisSumsTheCellsAndTheGaps) {
    const std::vector<LayoutInfo> cells = {{10, 20, 30, 1.5F}, {5, 8, 6, 2}};
    const LayoutInfo info = layout_info_along(cells, {3, 4, 5});
    EXPECT_FLOAT_EQ(info.minimum, 10 + 5 + 12);
    EXPECT_FLOAT_EQ(info.maximum, 20 + 8 + 12);
    EXPECT_FLOAT_EQ(info.preferred, 20 + 6 + 12) << "each preferred length within its bounds";
    EXPECT_FLOAT_EQ(info.stretch, 3.5F);

    const std::vector<LayoutInfo> unbounded = {{1, kNone, 1, 1}, {1, kNone, 1, 1}};
    EXPECT_TRUE(std::isinf(layout_info_along(unbounded, {}).maximum)) << "a sum of unbounded lengths";
    const std::vector<LayoutInfo> rigid = {{30, 10, 10, 0}};
    EXPECT_FLOAT_EQ(layout_info_along(rigid, {}).maximum, 30) << "never below the minimum";
}

}  // namespace
