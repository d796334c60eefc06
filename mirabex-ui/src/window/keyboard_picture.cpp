/*
 * Holds the captions and widths of a drawn keyboard and turns them into positions by handing two
 * box layouts to solve_box_layout, one along a row and one down the column of rows. The side
 * padding is taken off the width for a row, while the column layout carries its own padding, so x
 * is relative to the row and y to the picture.
 */
#include "window/keyboard_picture.h"

namespace mirabex::ui {
namespace {

// Keys without a number count one unit. This row adds up to 14.85 units, so Back gets 1.6/14.85 of
// the spare width until a key stops at a bound.
constexpr KeySpec kRow1[] = {{"Esc", 1.25F}, {"1"}, {"2"}, {"3"}, {"4"}, {"5"}, {"6"},
                             {"7"},          {"8"}, {"9"}, {"0"}, {"-"}, {"="}, {"Back", 1.6F}};
constexpr KeySpec kRow2[] = {{"Tab", 1.4F}, {"Q"}, {"W"}, {"E"}, {"R"}, {"T"}, {"Y"},
                             {"U"},         {"I"}, {"O"}, {"P"}, {"["}, {"]"}, {"\\", 1.2F}};
constexpr KeySpec kRow3[] = {{"Caps", 1.6F}, {"A"}, {"S"}, {"D"}, {"F"}, {"G"}, {"H"},
                             {"J"},          {"K"}, {"L"}, {";"}, {"'"}, {"Enter", 1.8F}};
constexpr KeySpec kRow4[] = {{"Shift", 1.8F}, {"Z"}, {"X"}, {"C"}, {"V"}, {"B"},
                             {"N"},           {"M"}, {","}, {"."}, {"/"}, {"Shift", 1.8F}};
// The space bar has no caption.
constexpr KeySpec kRow5[] = {{"Ctrl"}, {"Fn"},   {"Win"},  {"Alt"},  {"", 4.2F}, {"Alt"},
                             {"Ctrl"}, {"Left"}, {"Up"},   {"Down"}, {"Right"}};

constexpr std::array<std::span<const KeySpec>, kKeyboardRowCount> kRows = {kRow1, kRow2, kRow3, kRow4, kRow5};

constexpr BoxSpacing kRowSpacing{0.0F, 0.0F, kKeyGap};
constexpr BoxSpacing kColumnSpacing{kPicturePadding, kPicturePadding, kKeyGap};

// The rows across the column: exactly one key high, never stretched.
constexpr LayoutInfo kRowHeight{kKeyHeight, kKeyHeight, kKeyHeight, 0.0F};
// One entry per row must be written out: a missing one would take the LayoutInfo defaults and
// become a row that stretches.
constexpr std::array<LayoutInfo, kKeyboardRowCount> kRowHeights = {kRowHeight, kRowHeight, kRowHeight, kRowHeight,
                                                                   kRowHeight};

}  // namespace

std::span<const KeySpec> keyboard_row(std::size_t row) {
    return row < kKeyboardRowCount ? kRows[row] : std::span<const KeySpec>{};
}

std::size_t keyboard_key_count() {
    std::size_t count = 0;
    for (const auto& row : kRows) count += row.size();
    return count;
}

std::vector<CellPlacement> keyboard_row_cells(std::span<const KeyMeasure> keys, double picture_width) {
    // Along its row a key has no upper bound, and its units are its stretch factor.
    std::vector<LayoutInfo> cells(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
        cells[i] = LayoutInfo{keys[i].minimum, kUnboundedLength, keys[i].preferred, keys[i].units};
    }
    // A 780 wide picture leaves 752 for the row; with 14 keys, 13 gaps of 4 leave 700 for the
    // keys.
    return solve_box_layout(cells, picture_width - 2.0 * kPicturePadding, kRowSpacing);
}

std::vector<CellPlacement> keyboard_row_places(double picture_height) {
    return solve_box_layout(kRowHeights, picture_height, kColumnSpacing);
}

// Minimum, maximum and preferred height all come to 169: five rows of 25, four gaps of 4 and twice
// 14 of padding, with stretch 0.
LayoutInfo keyboard_picture_height_info() {
    return layout_info_along(kRowHeights, kColumnSpacing);
}

}  // namespace mirabex::ui
