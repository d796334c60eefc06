// The hardware-facing sections built from the start-up system report: Performance (page 3),
// CPU temperature (4), battery (5), PnP devices (6), System log (8), the hardware summary of
// the Diagnostics page (11), the System page's hardware list and the three card summaries.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "health/diagnostic_row.h"
#include "mirabex/hal/battery.h"
#include "mirabex/hal/error.h"
#include "mirabex/hal/system_report.h"
#include "texts/ui_texts.h"

namespace mirabex::ui {

DiagnosticSection build_performance_rows(const UiTexts& texts, const hal::SystemReport& report);
// `temperature` is the CPU package temperature read through the MSR, or why it failed.
DiagnosticSection build_cpu_temperature_rows(const UiTexts& texts, const hal::SystemReport& report,
                                             const hal::HalResult<double>& temperature);
// `power` is absent when reading the power status failed.
DiagnosticSection build_battery_rows(const UiTexts& texts, const std::optional<hal::PowerStatus>& power,
                                     const hal::SystemReport& report);
DiagnosticSection build_pnp_rows(const UiTexts& texts, const hal::SystemReport& report);
DiagnosticSection build_system_event_rows(const UiTexts& texts, const hal::SystemReport& report);
DiagnosticSection build_hardware_summary_rows(const UiTexts& texts, const hal::SystemReport& report);
std::vector<DiagnosticRow> build_system_hardware_rows(const UiTexts& texts, const hal::SystemReport& report);

// The line texts of the processor, memory and graphics metric cards.
struct HardwareSummaryTexts {
    std::string processor;
    std::string memory;
    std::string graphics;
    friend bool operator==(const HardwareSummaryTexts&, const HardwareSummaryTexts&) = default;
};
HardwareSummaryTexts build_hardware_summary_texts(const UiTexts& texts, const hal::SystemReport& report);

void extend_thermal_zone_rows(std::vector<DiagnosticRow>& rows, const std::vector<hal::ThermalZone>& zones);
void extend_pnp_problem_rows(std::vector<DiagnosticRow>& rows, const UiTexts& texts,
                             const std::vector<hal::DeviceProblem>& problems);

// One-line descriptions of a device, the same in both languages.
std::string memory_module_text(const hal::MemoryModule& module);
std::string disk_text(const hal::Disk& disk);
std::string graphics_text(const hal::GpuInfo& gpu);

}  // namespace mirabex::ui
