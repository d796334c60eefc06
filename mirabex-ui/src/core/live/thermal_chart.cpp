/*
 * Turns the thermal history into what is shown and exported: a temperature row, a frequency row
 * and a CSV text. Each curve has one point per minute, the mean of that minute's readings, placed
 * by its age against the newest entry. The rows combine the curve with the newest value, the
 * highest value and a fill ratio, while the CSV keeps every entry unaveraged.
 */
#include "core/live/thermal_chart.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <optional>

#include <fmt/format.h>

#include "core/live/live_metrics.h"
#include "core/live/path_text.h"
#include "texts/ui_text_entries.h"
#include "window/curve_box.h"

namespace mirabex::ui {

namespace {

// The span of the curves: eight hours of minutes.
constexpr std::uint64_t kCurveMinutes = 480;

const std::optional<double>& field_of(const ThermalSample& sample, ThermalField field) {
    return field == ThermalField::temperature ? sample.temperature_c : sample.frequency_mhz;
}

// Searches every entry held, including those too old for the curve; none when no entry has the
// field.
std::optional<double> highest(const ThermalHistory& history, ThermalField field) {
    std::optional<double> highest;
    for (const ThermalEntry& entry : history.entries()) {
        const auto& value = field_of(entry.sample, field);
        if (value && (!highest || *value > *highest)) highest = value;
    }
    return highest;
}

// The share of the scale, held within 0 to 1; a missing or NaN value gives 0. The scale must not
// be zero, which both callers' values ensure.
float ratio_of(const std::optional<double>& value, double scale) {
    if (!value) return 0.0F;
    const double ratio = *value / scale;
    return static_cast<float>(ratio > 0.0 ? std::min(ratio, 1.0) : 0.0);
}

}  // namespace

std::string minute_curve_path_text(const ThermalHistory& history, ThermalField field, double scale) {
    if (history.empty()) return "M 0 0";
    // Taken from the last entry even if it lacks this field, so a curve whose readings have
    // stopped ends short of the right edge.
    const std::uint64_t last_minute = history.entries().back().elapsed_s / 60;
    const double effective = scale > std::numeric_limits<double>::epsilon() ? scale : 1.0;

    std::string text;
    std::optional<std::uint64_t> last_written;
    // Writes one finished minute; the count must be at least 1. At an age of 240 minutes the point
    // lies at half the width, and a mean of 50 on a scale of 100 at half the height.
    const auto write_minute = [&](std::uint64_t minute, double sum, std::size_t count) {
        // The comparison keeps the unsigned subtraction from wrapping to a huge age.
        const std::uint64_t age = last_minute > minute ? last_minute - minute : 0;
        if (age >= kCurveMinutes) return;
        // The order of the arguments matters: with 0.0 first, a NaN mean comes out as 0.0.
        const double mean = std::max(0.0, sum / static_cast<double>(count));
        const double x = (1.0 - static_cast<double>(age) / static_cast<double>(kCurveMinutes)) * kCurveBoxWidth;
        const double y = kCurveBoxHeight - std::min(mean, effective) / effective * kCurveBoxHeight;
        // Only directly following minutes are joined: minutes 10, 11 and 13 give a stroke from 10
        // to 11 and a new one at 13.
        const bool continues = last_written && *last_written + 1 == minute;
        append_path_point(text, continues, x, y);
        last_written = minute;
    };

    // The stamps never go backwards, so each minute's entries are contiguous.
    std::optional<std::uint64_t> minute;
    double sum = 0.0;
    std::size_t count = 0;
    for (const ThermalEntry& entry : history.entries()) {
        const auto& value = field_of(entry.sample, field);
        if (!value) continue;
        const std::uint64_t entry_minute = entry.elapsed_s / 60;
        // A reading from another minute closes the one being summed. Readings of 50 at 60 s and 52
        // at 65 s share minute 1 and give one point at 51.
        if (minute && *minute != entry_minute) {
            write_minute(*minute, sum, count);
            sum = 0.0;
            count = 0;
        }
        minute = entry_minute;
        sum += *value;
        ++count;
    }
    // The loop writes a minute only when the next begins, so the last one is still pending here.
    if (minute) write_minute(*minute, sum, count);
    if (text.empty()) return "M 0 0";
    return text;
}

std::vector<MetricCardData> thermal_chart_rows(const ThermalHistory& history, const UiTexts& texts) {
    std::optional<double> newest_temperature;
    std::optional<double> newest_frequency;
    // Only the last entry counts as newest: if it lacks a reading, the row shows the dash and an
    // empty ratio, though its maximum may come from earlier entries.
    if (!history.empty()) {
        newest_temperature = history.entries().back().sample.temperature_c;
        newest_frequency = history.entries().back().sample.frequency_mhz;
    }
    const std::optional<double> hottest = highest(history, ThermalField::temperature);
    const std::optional<double> fastest = highest(history, ThermalField::frequency);
    // Frequency is scaled to the highest reading held, so 3000 with a highest of 4000 gives a
    // ratio of 0.75. The floor of 1.0 prevents a division by zero.
    const double frequency_scale = std::max(fastest.value_or(1.0), 1.0);

    std::vector<MetricCardData> rows;
    rows.reserve(2);
    rows.push_back(MetricCardData{
        minute_curve_path_text(history, ThermalField::temperature, 100.0),
        hottest ? fmt::format("max {:.1f} °C", *hottest) : std::string("max — °C"),
        std::string(texts[ui_text::thermal_card_line]),
        "temp",
        std::string(texts[ui_text::processor_temperature_label]),
        newest_temperature ? fmt::format("{:.1f} °C", *newest_temperature) : std::string(kNoValue),
        ratio_of(newest_temperature, 100.0),
    });
    rows.push_back(MetricCardData{
        minute_curve_path_text(history, ThermalField::frequency, frequency_scale),
        fastest ? fmt::format("max {:.0f} MHz", *fastest) : std::string("max — MHz"),
        std::string(texts[ui_text::thermal_card_line]),
        "freq",
        std::string(texts[ui_text::processor_frequency_caption]),
        newest_frequency ? fmt::format("{:.0f} MHz", *newest_frequency) : std::string(kNoValue),
        ratio_of(newest_frequency, frequency_scale),
    });
    return rows;
}

// One line per entry, oldest first. A missing reading leaves its field empty but keeps the comma,
// so 125 s without a temperature at 3400 MHz becomes "125,,3400".
std::string thermal_csv(const ThermalHistory& history) {
    std::string text = "elapsed_s,temperature_c,frequency_mhz\n";
    text.reserve(text.size() + history.size() * 24);
    auto out = std::back_inserter(text);
    for (const ThermalEntry& entry : history.entries()) {
        fmt::format_to(out, "{},", entry.elapsed_s);
        if (entry.sample.temperature_c) fmt::format_to(out, "{:.1f}", *entry.sample.temperature_c);
        text.push_back(',');
        if (entry.sample.frequency_mhz) fmt::format_to(out, "{:.0f}", *entry.sample.frequency_mhz);
        text.push_back('\n');
    }
    return text;
}

}  // namespace mirabex::ui
