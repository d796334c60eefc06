// The health report: one self-contained HTML document, in French or English, that states
// what the machine is and the condition of its battery, disks and memory, each missing value
// marked as not available with its reason.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "health/report_texts.h"
#include "mirabex/hal/system_report.h"
#include "readings/machine_summary.h"

namespace mirabex::ui {

struct HealthReportInputs {
    const MachineSummary& machine;
    const hal::SystemReport& report;
    std::optional<std::string> serial_number;  // SMBIOS type 1, as read
    std::uint64_t generated_at = 0;            // Unix time in seconds
    std::optional<bool> battery_present;       // from the current power status
};

std::string build_health_report(const HealthReportInputs& inputs, bool english);

// The embedded style sheet, which begins and ends with a line feed.
std::string_view health_report_style_sheet() noexcept;

// & < > " and ' as entities, everything else copied.
std::string escape_html(std::string_view text);

// The escaped value, or the not-available fragment with the escaped reason.
std::string value_or_not_available(const ReportTexts& texts, const std::optional<std::string>& value,
                                   std::string_view reason);
std::string format_disk_size(std::uint64_t bytes, const ReportTexts& texts);
std::string build_disk_blocks(const std::vector<hal::Disk>& disks, const ReportTexts& texts);
std::string build_module_blocks(const std::vector<hal::MemoryModule>& modules, const ReportTexts& texts);

// The UTC calendar date of a Unix time, as yyyy-mm-dd.
std::string utc_date(std::uint64_t unix_seconds);

}  // namespace mirabex::ui
