// The compatibility matrix of the Diagnostics page: which of the program's features work on
// this machine, each with the real outcome of the detection behind it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "health/compatibility_probes.h"
#include "mirabex/hal/catalog.h"
#include "mirabex/hal/keyboard.h"
#include "mirabex/hal/power_plan.h"
#include "mirabex/hal/result.h"
#include "mirabex/hal/system_report.h"
#include "texts/ui_texts.h"

namespace mirabex::ui {

enum class CompatibilityStatus : std::uint8_t { available = 0, not_supported = 1, blocked = 2 };

struct CompatibilityRow {
    std::string reason;
    std::string feature;
    std::uint8_t status = 0;  // a CompatibilityStatus
    friend bool operator==(const CompatibilityRow&, const CompatibilityRow&) = default;
};

struct CatalogDetection {
    enum class Kind : std::uint8_t { not_loaded, entry_found, no_entry };
    Kind kind = Kind::not_loaded;
    std::string updated;  // the catalog's date, when an entry was found
    friend bool operator==(const CatalogDetection&, const CatalogDetection&) = default;
};

// What the probes found; every error is the display text of the library's error.
struct CompatibilityDetection {
    Result<hal::KeyboardStatus, std::string> backlight{fail(std::string())};
    Result<double, std::string> cpu_temperature{fail(std::string())};
    Result<hal::PowerPlanGuid, std::string> power_plan{fail(std::string())};
    CatalogDetection catalog;
    std::optional<std::string> cpu_vendor;  // "Intel" or "AMD"
    bool clip_present = false;
};

// Runs the six probes in order (backlight, MSR, power plan, catalog, processor vendor,
// clipboard) and returns the nine rows. Blocks for as long as the probes do.
std::vector<CompatibilityRow> detect_compatibility(const UiTexts& texts, const hal::SystemReport& report,
                                                   const hal::Catalog* catalog,
                                                   const std::optional<std::string>& mtm,
                                                   const std::optional<std::string>& model,
                                                   CompatibilityProbes& probes);

std::vector<CompatibilityRow> build_compatibility_rows(const UiTexts& texts, const CompatibilityDetection& detection);

// "Intel" or "AMD" from the report's processor name, else nothing.
std::optional<std::string> cpu_vendor_of(const hal::SystemReport& report);

}  // namespace mirabex::ui
