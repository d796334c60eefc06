#include "window/box_layout.h"

#include <algorithm>
#include <cstddef>

namespace mirabex::ui {
namespace {

// A cell's starting length: its preferred length within its bounds (the minimum wins when
// the bounds cross).
double starting_length(const LayoutInfo& cell) {
    return std::max<double>(cell.minimum, std::min<double>(cell.preferred, cell.maximum));
}

double gaps(std::size_t count, float spacing) {
    return count > 1 ? static_cast<double>(spacing) * static_cast<double>(count - 1) : 0.0;
}

// Hands `free` (positive: a surplus, negative: a shortfall) to the cells in proportion to their
// stretch factors. A cell whose share would carry it past its bound stops there and leaves the
// rest to the others; that takes at most one pass per cell, and a last pass shares what is left.
void share_out(std::span<const LayoutInfo> cells, std::vector<double>& lengths, double free) {
    const bool grow = free > 0;
    std::vector<bool> open(cells.size());
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const double bound = grow ? cells[i].maximum : cells[i].minimum;
        open[i] = cells[i].stretch > 0 && (grow ? lengths[i] < bound : lengths[i] > bound);
    }
    while (free != 0) {
        double total_stretch = 0;
        for (std::size_t i = 0; i < cells.size(); ++i) {
            if (open[i]) total_stretch += cells[i].stretch;
        }
        if (total_stretch <= 0) return;
        // Every cell that passes its bound at this pass's rate stops there. Those cells take less
        // than their share, so the rate only rises for the others: none of the stopped cells
        // would have fitted later.
        const double rate = free / total_stretch;
        bool stopped = false;
        for (std::size_t i = 0; i < cells.size(); ++i) {
            if (!open[i]) continue;
            const double bound = grow ? cells[i].maximum : cells[i].minimum;
            const double wanted = lengths[i] + rate * cells[i].stretch;
            if (grow ? wanted >= bound : wanted <= bound) {
                free -= bound - lengths[i];
                lengths[i] = bound;
                open[i] = false;
                stopped = true;
            }
        }
        if (stopped) continue;
        for (std::size_t i = 0; i < cells.size(); ++i) {
            if (open[i]) lengths[i] += rate * cells[i].stretch;
        }
        return;
    }
}

}  // namespace

std::vector<CellPlacement> solve_box_layout(std::span<const LayoutInfo> cells, double length, BoxSpacing box) {
    std::vector<double> lengths(cells.size());
    double taken = 0;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        lengths[i] = starting_length(cells[i]);
        taken += lengths[i];
    }
    const double free = length - box.padding_before - box.padding_after - gaps(cells.size(), box.spacing) - taken;
    if (free != 0) share_out(cells, lengths, free);

    std::vector<CellPlacement> placements(cells.size());
    double position = box.padding_before;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        placements[i] = CellPlacement{static_cast<float>(position), static_cast<float>(lengths[i])};
        // The next cell starts where this one ends as stored, so the gaps stay exact.
        position = static_cast<double>(placements[i].position) + placements[i].size + box.spacing;
    }
    return placements;
}

LayoutInfo layout_info_along(std::span<const LayoutInfo> cells, BoxSpacing box) {
    const double extra = static_cast<double>(box.padding_before) + box.padding_after + gaps(cells.size(), box.spacing);
    double minimum = extra;
    double maximum = extra;
    double preferred = extra;
    double stretch = 0;
    for (const LayoutInfo& cell : cells) {
        minimum += cell.minimum;
        maximum += cell.maximum;
        preferred += starting_length(cell);
        stretch += cell.stretch;
    }
    return LayoutInfo{static_cast<float>(minimum), static_cast<float>(std::max(maximum, minimum)),
                      static_cast<float>(preferred), static_cast<float>(stretch)};
}

}  // namespace mirabex::ui
