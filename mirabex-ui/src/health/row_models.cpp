/*
 * Turns the diagnostic, compatibility and alert records into the items that the window's models
 * show. Each function reserves room for its input and adds one item per record in the same order,
 * so an empty span gives an empty vector. Sections reuse the hardware row conversion for their
 * inner rows. Items are filled by position, so the order of values in each braced list must follow
 * the item's fields.
 */
#include "health/row_models.h"

#include <algorithm>

#include "texts/ui_text_entries.h"

namespace mirabex::ui {

std::vector<DiagnosticRowItem> make_hardware_rows_model(std::span<const DiagnosticRow> rows) {
    std::vector<DiagnosticRowItem> items;
    items.reserve(rows.size());
    for (const DiagnosticRow& row : rows) items.push_back({row.label, row.source, row.value});
    return items;
}

std::vector<PageSection> make_page_sections_model(std::span<const DiagnosticSection> sections) {
    std::vector<PageSection> items;
    items.reserve(sections.size());
    for (const DiagnosticSection& section : sections) {
        items.push_back({section.note, make_hardware_rows_model(section.rows)});
    }
    return items;
}

std::vector<CompatibilityRowItem> make_compatibility_rows_model(const UiTexts& texts,
                                                                std::span<const CompatibilityRow> rows) {
    std::vector<CompatibilityRowItem> items;
    items.reserve(rows.size());
    for (const CompatibilityRow& row : rows) {
        // The three status words follow each other in status order; past 2 the table holds
        // unrelated texts.
        const std::size_t status_text = ui_text::status_available + std::min<std::size_t>(row.status, 2);
        // Only the word is clamped; the number passes through unchanged. A status of 7 shows the
        // word of status 2 but still carries 7.
        items.push_back({row.feature, row.reason, std::string(texts[status_text]), static_cast<int>(row.status)});
    }
    return items;
}

std::vector<HealthAlertItem> make_health_alerts_model(std::span<const HealthAlert> alerts) {
    std::vector<HealthAlertItem> items;
    items.reserve(alerts.size());
    for (const HealthAlert& alert : alerts) items.push_back({alert.label, alert.detail, alert.status, alert.level});
    return items;
}

}  // namespace mirabex::ui
