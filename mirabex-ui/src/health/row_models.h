// The rows that the window's models show, made from the logic records of this folder. Each
// conversion copies field by field; none formats, filters or reorders.
#pragma once

#include <span>
#include <vector>

#include "health/compatibility.h"
#include "health/diagnostic_row.h"
#include "health/health_evaluation.h"
#include "texts/ui_texts.h"
#include "window/ui_records.h"

namespace mirabex::ui {

std::vector<DiagnosticRowItem> make_hardware_rows_model(std::span<const DiagnosticRow> rows);
// One PageSection per section, in page order (start-up passes twelve).
std::vector<PageSection> make_page_sections_model(std::span<const DiagnosticSection> sections);
// The status word is status_available + status; a status beyond the three known ones reads as blocked.
std::vector<CompatibilityRowItem> make_compatibility_rows_model(const UiTexts& texts,
                                                                std::span<const CompatibilityRow> rows);
std::vector<HealthAlertItem> make_health_alerts_model(std::span<const HealthAlert> alerts);

}  // namespace mirabex::ui
