// The machine profile export "mirabex.machine-profile/1": what the program knows of the
// machine as one JSON document, every absent value written as null.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "mirabex/hal/result.h"
#include "mirabex/hal/system_report.h"
#include "readings/machine_summary.h"

namespace mirabex::ui {

// The three user settings, as they stand when the export is asked for.
struct ExportPreferences {
    bool run_in_background = true;
    bool start_with_windows = false;
    bool auto_quiet = false;
};

inline constexpr std::string_view kMachineProfileSchema = "mirabex.machine-profile/1";

// The document as a tree whose objects keep their members sorted by key.
nlohmann::json build_profile_export(const MachineSummary& machine, const hal::SystemReport& report,
                                    const ExportPreferences& preferences);

// The document's text: two-space indent, no final line feed. Never throws: a writer failure
// (text that is not UTF-8) comes back as the error, in French.
Result<std::string, std::string> export_machine_profile(const MachineSummary& machine,
                                                        const hal::SystemReport& report,
                                                        const ExportPreferences& preferences);

// BatteryHealth::wear_percent to one decimal, halves away from zero.
std::optional<double> rounded_wear_percent(const hal::BatteryHealth& battery);

}  // namespace mirabex::ui
