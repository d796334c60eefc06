// The live metrics: one minute of one-second readings of the whole processor, each logical
// processor, memory, GPU and battery power, and the cards, rows and texts made from them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/live/metric_ring.h"
#include "mirabex/hal/battery.h"
#include "mirabex/hal/counters.h"
#include "mirabex/hal/provider.h"
#include "mirabex/hal/system_report.h"
#include "texts/ui_texts.h"
#include "window/ui_records.h"

namespace mirabex::ui {

// A live value that could not be read.
inline constexpr std::string_view kNoValue = "\u2014";

// The provider lists at most this many logical processors; nothing sized from outside goes past it.
inline constexpr std::size_t kMaxLogicalProcessors = 256;

// Idle, kernel (idle included) and user time, in 100-ns units, as counted since start.
struct TimeCounters {
    std::uint64_t idle = 0;
    std::uint64_t kernel = 0;
    std::uint64_t user = 0;
    friend bool operator==(const TimeCounters&, const TimeCounters&) = default;
};

// The busy share of the time between two readings, in percent; none without a previous reading,
// when a counter went down (a wrap or a reset) or when no time passed.
std::optional<double> load_between(const std::optional<TimeCounters>& previous, const TimeCounters& current);

struct CoreMetrics {
    std::optional<TimeCounters> previous;
    MetricRing load;
    std::optional<std::uint32_t> frequency_mhz;  // of the latest successful reading
};

// The monospace lines of the processor, memory and graphics cards, made once at start-up.
struct MetricCardLines {
    std::string processor;
    std::string memory;
    std::string graphics;
};

// The Battery page's power values, from the last battery reading.
struct PowerValues {
    bool known = false;
    std::string source_text;   // watts
    std::string percent_text;
    std::string rate_text;     // minutes left
    double percent = 0.0;
    bool charging = false;
    friend bool operator==(const PowerValues&, const PowerValues&) = default;
};

// The number of per-core records start-up gives the live metrics before the first per-core
// reading: the report's thread count, within the provider's own limit.
std::size_t initial_core_count(const hal::SystemReport& report) noexcept;

class LiveMetrics {
public:
    // `cores` fresh per-core records (at most kMaxLogicalProcessors); the first successful
    // per-core reading sets the real number.
    explicit LiveMetrics(std::size_t cores = 0);

    // One second's readings: every ring gets exactly one entry, a failed read a gap. Never fails.
    void sample(hal::HardwareProvider& provider);

    // The four live cards: cpu, ram, gpu, power.
    std::vector<MetricCardData> metric_cards(const UiTexts& texts, const MetricCardLines& lines) const;
    // The fourth card alone, as the Battery page shows it.
    MetricCardData power_card(const UiTexts& texts) const;
    std::vector<CoreLoadRow> core_rows(const UiTexts& texts) const;

    // The newest load of each core that has one, in core order.
    std::vector<double> latest_core_loads() const;
    // The core with the highest newest load (the higher index on a tie), and that load.
    std::optional<std::pair<std::size_t, double>> busiest_core() const;
    std::string average_load_text() const;
    std::string busiest_core_text(const UiTexts& texts) const;
    PowerValues power_values() const;

    const MetricRing& cpu() const noexcept { return cpu_; }
    const MetricRing& ram() const noexcept { return ram_; }
    const MetricRing& gpu() const noexcept { return gpu_; }
    const MetricRing& power() const noexcept { return power_; }
    const std::vector<CoreMetrics>& cores() const noexcept { return cores_; }
    const std::optional<hal::MemoryStatus>& last_memory() const noexcept { return last_memory_; }
    const std::optional<hal::BatteryState>& last_battery() const noexcept { return last_battery_; }

private:
    void sample_cores(hal::HardwareProvider& provider);
    double power_scale() const noexcept;
    std::string memory_note(const UiTexts& texts) const;
    std::string power_note(const UiTexts& texts, double scale) const;

    std::optional<TimeCounters> previous_times_;
    MetricRing cpu_;
    std::vector<CoreMetrics> cores_;
    std::optional<hal::MemoryStatus> last_memory_;
    MetricRing ram_;
    MetricRing gpu_;
    MetricRing power_;
    std::optional<hal::BatteryState> last_battery_;
};

}  // namespace mirabex::ui
