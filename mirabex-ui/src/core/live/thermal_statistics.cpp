/*
 * Reduces one system report to a single thermal sample, keeping no state between calls. The zones,
 * the processors and the battery are handled independently, so a group the report lacks leaves its
 * fields of the sample as they were default-constructed and does not disturb the others.
 */
#include "core/live/thermal_statistics.h"

#include <cmath>

namespace mirabex::ui {

namespace {

// Mean of the values that are present; none present gives none.
template <typename Field>
std::optional<double> mean_of(const std::vector<hal::LogicalProcessorInfo>& processors, Field field) {
    double sum = 0.0;
    std::size_t count = 0;
    for (const hal::LogicalProcessorInfo& processor : processors) {
        // A processor without the value is left out of the divisor too: 2000, absent and 3000 give
        // 2500, not 1667.
        if (const auto& value = processor.*field) {
            sum += static_cast<double>(*value);
            ++count;
        }
    }
    if (count == 0) return std::nullopt;
    return sum / static_cast<double>(count);
}

}  // namespace

ThermalSample thermal_statistics(const hal::SystemReport& report) {
    ThermalSample sample;
    if (report.processor_temperatures) {
        for (const hal::ProcessorTemperature& zone : *report.processor_temperatures) {
            // A NaN stored first would stay, since no later reading compares greater than it, and
            // a positive infinity would beat every real one.
            if (!std::isfinite(zone.celsius)) continue;
            if (!sample.temperature_c || zone.celsius > *sample.temperature_c) sample.temperature_c = zone.celsius;
        }
    }
    if (report.logical_processors) {
        const auto& processors = *report.logical_processors;
        sample.frequency_mhz = mean_of(processors, &hal::LogicalProcessorInfo::frequency_mhz);
        sample.load_percent = mean_of(processors, &hal::LogicalProcessorInfo::utilization_percent);
        sample.performance_percent = mean_of(processors, &hal::LogicalProcessorInfo::performance_percent);
    }
    if (report.battery_status) {
        sample.discharge_rate_mw = report.battery_status->discharge_rate_mw;
        sample.discharging = report.battery_status->discharging;
    }
    return sample;
}

}  // namespace mirabex::ui
