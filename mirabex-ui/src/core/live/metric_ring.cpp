/*
 * Holds the last 60 entries of a metric in a fixed array used as a circle and turns them into
 * curve text. The head slot moves only once the array is full, so reading by index runs from
 * oldest to newest without shifting entries. The curve reads by the same index and breaks its
 * stroke at gaps.
 */
#include "core/live/metric_ring.h"

#include <algorithm>
#include <limits>

#include "core/live/path_text.h"
#include "window/curve_box.h"

namespace mirabex::ui {

void MetricRing::push(std::optional<double> entry) noexcept {
    if (size_ == capacity) {
        // The head slot holds the oldest entry, so the new one replaces it and the next slot
        // becomes the oldest; after slot 59 comes slot 0.
        entries_[head_] = entry;
        head_ = (head_ + 1) % capacity;
    } else {
        entries_[(head_ + size_) % capacity] = entry;
        ++size_;
    }
}

std::optional<double> MetricRing::newest() const noexcept {
    if (size_ == 0) return std::nullopt;
    return (*this)[size_ - 1];
}

std::optional<double> MetricRing::largest() const noexcept {
    std::optional<double> largest;
    for (std::size_t i = 0; i < size_; ++i) {
        const auto& entry = (*this)[i];
        if (entry && (!largest || *entry > *largest)) largest = entry;
    }
    return largest;
}

std::string curve_path_text(const MetricRing& ring, double scale) {
    // The 60 slots span the box's whole width.
    constexpr double slot_width = kCurveBoxWidth / static_cast<double>(MetricRing::capacity - 1);
    // A zero, negative or NaN scale becomes 1.0, which keeps the division below valid.
    const double effective = scale > std::numeric_limits<double>::epsilon() ? scale : 1.0;

    std::string text;
    text.reserve(ring.size() * 16);
    // With 3 entries the first slot is 57, so they take slots 57 to 59.
    const std::size_t first_slot = MetricRing::capacity - ring.size();
    bool previous_present = false;
    for (std::size_t j = 0; j < ring.size(); ++j) {
        const auto& entry = ring[j];
        if (!entry) {
            previous_present = false;
            continue;
        }
        // Written so that a NaN reading lands on the base line rather than poisoning the text.
        const double clamped = *entry > 0.0 ? std::min(effective, *entry) : 0.0;
        const double x = static_cast<double>(first_slot + j) * slot_width;
        const double y = kCurveBoxHeight - clamped / effective * kCurveBoxHeight;
        append_path_point(text, previous_present, x, y);
        previous_present = true;
    }
    if (text.empty()) return "M 0 0";
    return text;
}

}  // namespace mirabex::ui
