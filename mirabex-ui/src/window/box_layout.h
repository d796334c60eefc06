// A box layout along one axis: what each cell asks for, how a length is shared out among the
// cells, and what the layout as a whole asks of its own parent.
#pragma once

#include <limits>
#include <span>
#include <vector>

namespace mirabex::ui {

// No upper bound: the largest finite length. A sum of such bounds is infinite.
inline constexpr float kUnboundedLength = std::numeric_limits<float>::max();

// What one cell asks for along one axis, in logical pixels.
struct LayoutInfo {
    float minimum = 0.0F;
    float maximum = kUnboundedLength;
    float preferred = 0.0F;
    float stretch = 1.0F;
    bool operator==(const LayoutInfo&) const = default;
};

struct BoxSpacing {
    float padding_before = 0.0F;
    float padding_after = 0.0F;
    float spacing = 0.0F;  // between neighbouring cells
};

// Where a cell starts along the axis and how long it is.
struct CellPlacement {
    float position = 0.0F;
    float size = 0.0F;
    bool operator==(const CellPlacement&) const = default;
};

// Shares `length` out among the cells, stretching: every cell starts at its preferred length
// kept between its minimum and maximum; a surplus goes to the cells that can still grow, a
// shortfall comes from the cells that can still shrink, both in proportion to their stretch
// factors, each cell stopping at its bound. What cannot be taken leaves the cells longer than
// `length`, running past its end. Cells follow one another from the leading padding.
std::vector<CellPlacement> solve_box_layout(std::span<const LayoutInfo> cells, double length, BoxSpacing box);

// What a layout of these cells asks of its parent along its own axis.
LayoutInfo layout_info_along(std::span<const LayoutInfo> cells, BoxSpacing box);

}  // namespace mirabex::ui
