// The last minute of one live metric: 60 one-second entries, oldest first, each a reading or a
// gap; and the curve that the metric cards and the per-core rows draw from it.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>

namespace mirabex::ui {

class MetricRing {
public:
    static constexpr std::size_t capacity = 60;

    // Appends one second's entry, present or absent; a full ring drops its oldest first.
    void push(std::optional<double> entry) noexcept;

    std::size_t size() const noexcept { return size_; }
    bool empty() const noexcept { return size_ == 0; }
    // Entry `index`, 0 being the oldest held.
    const std::optional<double>& operator[](std::size_t index) const noexcept {
        return entries_[(head_ + index) % capacity];
    }
    // The newest entry's reading; none when the ring is empty or the newest second has a gap.
    std::optional<double> newest() const noexcept;
    // The largest reading held; none when there is none.
    std::optional<double> largest() const noexcept;

private:
    std::array<std::optional<double>, capacity> entries_{};
    std::size_t head_ = 0;  // slot of the oldest entry
    std::size_t size_ = 0;
};

// Path commands in the curves' box (window/curve_box.h), y downwards: one point per reading,
// the newest always at x 1000.0 and a short history aligned to the right; a gap starts a new
// stroke; readings are clamped to 0..scale. "M 0 0" when there is no reading at all.
std::string curve_path_text(const MetricRing& ring, double scale);

}  // namespace mirabex::ui
