/*
 * Samples processor, memory, graphics and battery readings into ring histories and turns them into
 * the texts, curves and rows the window shows. sample() is the step that changes state: it pushes
 * one entry per metric, empty when a reading fails, so the histories advance together. The const
 * methods then format what the last sample left behind, without reading the hardware. Loads come
 * from the difference between two counter readings, so the first sample has none.
 */
#include "core/live/live_metrics.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <iterator>
#include <limits>

#include <fmt/format.h>

#include "texts/ui_text_entries.h"

namespace mirabex::ui {

namespace {

constexpr double kGiB = 1024.0 * 1024.0 * 1024.0;

TimeCounters counters_of(const hal::SystemTimes& times) { return {times.idle, times.kernel, times.user}; }
TimeCounters counters_of(const hal::CoreCounters& core) { return {core.idle, core.kernel, core.user}; }

// Rounded to a whole percent; a missing value gives the placeholder, not "0 %".
std::string percent_text(const std::optional<double>& value) {
    if (!value) return std::string(kNoValue);
    return fmt::format("{:.0f} %", *value);
}

// The numeric field cannot be empty, so a missing reading becomes 0 here while the text beside it
// shows the placeholder.
float latest_of(const std::optional<double>& value) { return value ? static_cast<float>(*value) : 0.0F; }

// The total order of doubles (negative NaN < -inf < ... < -0 < +0 < ... < +inf < NaN), as a
// signed integer key, so that a NaN load never makes the comparison inconsistent.
std::int64_t total_order_key(double value) noexcept {
    // The shift spreads the sign bit: for a negative value the mask is all ones below the sign,
    // which reverses the order of the negatives; for a positive one it is 0. So -0.0 becomes -1,
    // just under the 0 of +0.0.
    const auto bits = std::bit_cast<std::int64_t>(value);
    return bits ^ static_cast<std::int64_t>(static_cast<std::uint64_t>(bits >> 63) >> 1);
}

}  // namespace

std::optional<double> load_between(const std::optional<TimeCounters>& previous, const TimeCounters& current) {
    if (!previous) return std::nullopt;
    // A counter that went backwards would wrap the unsigned subtractions below into huge values,
    // so such a pair gives no load.
    if (current.idle < previous->idle || current.kernel < previous->kernel || current.user < previous->user) {
        return std::nullopt;
    }
    const std::uint64_t kernel = current.kernel - previous->kernel;
    const std::uint64_t user = current.user - previous->user;
    // No time has passed between the readings; this also keeps the division below from having a
    // zero total.
    if (kernel == 0 && user == 0) return std::nullopt;
    const double total = static_cast<double>(kernel) + static_cast<double>(user);
    // Kernel time includes idle time, so idle is taken off the sum. With idle +60, kernel +80 and
    // user +20 the total is 100 and the busy part 40, so the load is 40 %. The floor at 0 covers
    // an idle step larger than the total.
    const double busy = std::max(0.0, total - static_cast<double>(current.idle - previous->idle));
    return busy * 100.0 / total;
}

std::size_t initial_core_count(const hal::SystemReport& report) noexcept {
    // Without a processor record the count starts at 0, and the first successful per-core reading
    // sizes the list.
    if (!report.cpu) return 0;
    return std::min<std::size_t>(report.cpu->threads, kMaxLogicalProcessors);
}

LiveMetrics::LiveMetrics(std::size_t cores) : cores_(std::min(cores, kMaxLogicalProcessors)) {}

void LiveMetrics::sample(hal::HardwareProvider& provider) {
    // The previous reading survives a failed one, so the next success still has a reference.
    if (auto times = provider.read_system_times()) {
        const TimeCounters current = counters_of(*times);
        cpu_.push(load_between(previous_times_, current));
        // Stored even when no load came out, so after a counter reset the next sample is measured
        // from the new values.
        previous_times_ = current;
    } else {
        cpu_.push(std::nullopt);
    }

    sample_cores(provider);

    if (auto memory = provider.read_memory_status()) {
        last_memory_ = *memory;
        // A total of zero would divide by zero, so it counts as no value, though the reading
        // itself is kept for memory_note.
        if (memory->total_bytes == 0) {
            ram_.push(std::nullopt);
        } else {
            // Capping the available bytes at the total keeps the unsigned subtraction from
            // wrapping. With 16 GiB in all and 4 available, 12 are used: 75 %.
            const std::uint64_t used = memory->total_bytes - std::min(memory->available_bytes, memory->total_bytes);
            ram_.push(static_cast<double>(used) * 100.0 / static_cast<double>(memory->total_bytes));
        }
    } else {
        // Cleared so that the note says "not available" instead of repeating an old reading; the
        // battery is treated alike below.
        last_memory_.reset();
        ram_.push(std::nullopt);
    }

    auto gpu = provider.read_gpu_utilization();
    gpu_.push(gpu ? std::optional<double>(*gpu) : std::nullopt);

    if (auto battery = provider.read_battery_state()) {
        power_.push(battery->discharge_watts);
        last_battery_ = *battery;
    } else {
        power_.push(std::nullopt);
        last_battery_.reset();
    }
}

void LiveMetrics::sample_cores(hal::HardwareProvider& provider) {
    auto readings = provider.read_per_core_counters();
    if (!readings) {
        for (CoreMetrics& core : cores_) {
            // `previous` is left alone, so the next good reading gives the load over the whole
            // gap. The frequency is a momentary value and is dropped.
            core.load.push(std::nullopt);
            core.frequency_mhz.reset();
        }
        return;
    }
    const std::size_t count = std::min(readings->size(), kMaxLogicalProcessors);
    // Another number of processors means another numbering: no core's history carries over.
    if (count != cores_.size()) cores_ = std::vector<CoreMetrics>(count);
    for (std::size_t i = 0; i < count; ++i) {
        const hal::CoreCounters& reading = (*readings)[i];
        CoreMetrics& core = cores_[i];
        const TimeCounters current = counters_of(reading);
        // A core seen for the first time, or after the list was rebuilt, has no `previous` and
        // gets an empty entry.
        core.load.push(load_between(core.previous, current));
        core.previous = current;
        core.frequency_mhz = reading.current_mhz;
    }
}

double LiveMetrics::power_scale() const noexcept {
    // The top of the power curve is the largest value still in the ring, rounded up to a multiple
    // of 10 W and never below 10. A peak of 23.4 gives 30, exactly 20 stays 20, and an empty ring
    // gives 10. The scale can shrink again once a peak leaves the ring.
    const double largest = std::max(power_.largest().value_or(0.0), 10.0);
    return std::ceil(largest / 10.0) * 10.0;
}

std::string LiveMetrics::memory_note(const UiTexts& texts) const {
    if (!last_memory_) return std::string(texts[ui_text::not_available_text]);
    const std::uint64_t total = last_memory_->total_bytes;
    const std::uint64_t used = total - std::min(last_memory_->available_bytes, total);
    return fmt::format("{:.1f} GiB / {:.1f} GiB {}", static_cast<double>(used) / kGiB,
                       static_cast<double>(total) / kGiB, texts[ui_text::memory_used_word]);
}

std::string LiveMetrics::power_note(const UiTexts& texts, double scale) const {
    // The newest entry is empty after a failed battery read, even if older ones still draw a
    // curve.
    if (!power_.newest()) return std::string(texts[ui_text::power_not_exposed]);
    std::string note;
    // A present power entry always comes with its battery reading.
    const bool charging = last_battery_ && last_battery_->charging;
    note.append(charging ? texts[ui_text::charging_text] : texts[ui_text::on_battery_text]);
    // Time and charge are each left out when the battery does not report them; the scale always
    // closes the note, as in "… · 75 % · 0–30 W".
    if (last_battery_ && last_battery_->minutes_left) {
        fmt::format_to(std::back_inserter(note), " · {} {} min", texts[ui_text::remaining_word],
                       *last_battery_->minutes_left);
    }
    if (last_battery_ && last_battery_->percent) {
        fmt::format_to(std::back_inserter(note), " · {} %", unsigned{*last_battery_->percent});
    }
    fmt::format_to(std::back_inserter(note), " · 0–{:.0f} W", scale);
    return note;
}

std::vector<MetricCardData> LiveMetrics::metric_cards(const UiTexts& texts, const MetricCardLines& lines) const {
    // Follows the newest entry only: one failed reading switches the note to "not available"
    // although the curve may still hold older points.
    const auto recent_note = [&](const MetricRing& ring) {
        return std::string(ring.newest() ? texts[ui_text::last_60_seconds] : texts[ui_text::not_available_text]);
    };
    std::vector<MetricCardData> cards;
    cards.reserve(4);
    // The three percentage curves are drawn against a fixed 100, so their heights compare from one
    // sample to the next; only the power card has a moving scale.
    cards.push_back(MetricCardData{curve_path_text(cpu_, 100.0), recent_note(cpu_), lines.processor, "cpu",
                                   std::string(texts[ui_text::cpu_card_caption]), percent_text(cpu_.newest()),
                                   latest_of(cpu_.newest())});
    cards.push_back(MetricCardData{curve_path_text(ram_, 100.0), memory_note(texts), lines.memory, "ram",
                                   std::string(texts[ui_text::memory_card_caption]), percent_text(ram_.newest()),
                                   latest_of(ram_.newest())});
    cards.push_back(MetricCardData{curve_path_text(gpu_, 100.0), recent_note(gpu_), lines.graphics, "gpu",
                                   std::string(texts[ui_text::gpu_card_caption]), percent_text(gpu_.newest()),
                                   latest_of(gpu_.newest())});
    cards.push_back(power_card(texts));
    return cards;
}

MetricCardData LiveMetrics::power_card(const UiTexts& texts) const {
    // Computed once and used for both the curve and the note, so that the printed range is the one
    // drawn.
    const double scale = power_scale();
    const auto newest = power_.newest();
    return MetricCardData{curve_path_text(power_, scale),
                          power_note(texts, scale),
                          std::string(texts[ui_text::battery_state_source]),
                          "power",
                          std::string(texts[ui_text::power_card_caption]),
                          newest ? fmt::format("{:.1f} W", *newest) : std::string(kNoValue),
                          latest_of(newest)};
}

std::vector<CoreLoadRow> LiveMetrics::core_rows(const UiTexts& texts) const {
    std::vector<CoreLoadRow> rows;
    rows.reserve(cores_.size());
    for (std::size_t i = 0; i < cores_.size(); ++i) {
        const CoreMetrics& core = cores_[i];
        const auto newest = core.load.newest();
        // Load and frequency are independent: a core without a load yet can already show its
        // frequency, 3400 MHz as "3.40 GHz". Cores are numbered from 0.
        rows.push_back(CoreLoadRow{
            curve_path_text(core.load, 100.0),
            core.frequency_mhz ? fmt::format("{:.2f} GHz", *core.frequency_mhz / 1000.0)
                               : std::string(texts[ui_text::not_available_text]),
            fmt::format("{} {}", texts[ui_text::core_word], i),
            percent_text(newest),
            latest_of(newest),
        });
    }
    return rows;
}

std::vector<double> LiveMetrics::latest_core_loads() const {
    std::vector<double> loads;
    loads.reserve(cores_.size());
    for (const CoreMetrics& core : cores_) {
        // Cores without a current load are skipped, so positions in the result are not core
        // numbers; busiest_core walks `cores_` itself for that reason.
        if (const auto newest = core.load.newest()) loads.push_back(*newest);
    }
    return loads;
}

std::optional<std::pair<std::size_t, double>> LiveMetrics::busiest_core() const {
    std::optional<std::pair<std::size_t, double>> busiest;
    for (std::size_t i = 0; i < cores_.size(); ++i) {
        const auto newest = cores_[i].load.newest();
        if (!newest) continue;
        // With >= a tie goes to the later core: loads of 40, 75 and 75 give core 2. Comparing keys
        // rather than doubles keeps the choice well defined for NaN.
        if (!busiest || total_order_key(*newest) >= total_order_key(busiest->second)) busiest = {{i, *newest}};
    }
    return busiest;
}

std::string LiveMetrics::average_load_text() const {
    const std::vector<double> loads = latest_core_loads();
    // Also guards the division below. The mean covers just the cores that have a load: 20, none
    // and 40 give "30 %".
    if (loads.empty()) return std::string(kNoValue);
    double sum = 0.0;
    for (double load : loads) sum += load;
    return fmt::format("{:.0f} %", sum / static_cast<double>(loads.size()));
}

std::string LiveMetrics::busiest_core_text(const UiTexts& texts) const {
    const auto busiest = busiest_core();
    if (!busiest) return std::string(kNoValue);
    return fmt::format("{} {} · {:.0f} %", texts[ui_text::core_word], busiest->first, busiest->second);
}

PowerValues LiveMetrics::power_values() const {
    // No battery reading at the last sample: placeholders for the texts, and 0 and false for the
    // rest.
    if (!last_battery_) {
        return PowerValues{false, std::string(kNoValue), std::string(kNoValue), std::string(kNoValue), 0.0, false};
    }
    const hal::BatteryState& battery = *last_battery_;
    // Taken from the battery reading itself, not the ring. A missing percentage gives the
    // placeholder as text but 0.0 as number.
    return PowerValues{
        true,
        fmt::format("{:.1f} W", battery.discharge_watts),
        battery.percent ? fmt::format("{} %", unsigned{*battery.percent}) : std::string(kNoValue),
        battery.minutes_left ? fmt::format("{} min", *battery.minutes_left) : std::string(kNoValue),
        battery.percent ? static_cast<double>(*battery.percent) : 0.0,
        battery.charging,
    };
}

}  // namespace mirabex::ui
