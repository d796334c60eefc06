// The drawing of a laptop keyboard on the Devices page: its 64 keys in five rows, and where
// each key goes for a picture of a given size. Keys share a row's width by their units.
#pragma once

#include <array>
#include <span>
#include <string_view>
#include <vector>

#include "window/box_layout.h"

namespace mirabex::ui {

struct KeySpec {
    std::string_view caption;
    float units = 1.0F;  // how much of a row's spare width the key takes
};

inline constexpr std::size_t kKeyboardRowCount = 5;
inline constexpr float kKeyHeight = 25.0F;
inline constexpr float kKeyGap = 4.0F;         // between keys of a row, and between rows
inline constexpr float kPicturePadding = 14.0F;  // around the rows, on all four sides

// The keys of each row, top to bottom, left to right: 14, 14, 13, 12 and 11 keys; no keys
// past the fifth row.
std::span<const KeySpec> keyboard_row(std::size_t row);
std::size_t keyboard_key_count();

// What one key brings to its row: how narrow it may get and how wide it would like to be,
// both from its caption, and its units.
struct KeyMeasure {
    float minimum = 0.0F;
    float preferred = 0.0F;
    float units = 1.0F;
};

// x and width of each key of a row, relative to the row, for a picture `picture_width` wide.
std::vector<CellPlacement> keyboard_row_cells(std::span<const KeyMeasure> keys, double picture_width);

// y and height of each of the five rows, relative to the picture, for a picture
// `picture_height` high: the rows never grow or shrink, extra height stays below them.
std::vector<CellPlacement> keyboard_row_places(double picture_height);

// What the picture asks of the card it sits in along its height: exactly five rows.
LayoutInfo keyboard_picture_height_info();

}  // namespace mirabex::ui
