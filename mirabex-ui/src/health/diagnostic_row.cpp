/*
 * Builds the one-row placeholder that section builders return, or borrow rows from, when their
 * data is absent.
 */
#include "health/diagnostic_row.h"

#include "texts/ui_text_entries.h"

namespace mirabex::ui {

DiagnosticSection no_data_section(const UiTexts& texts) {
    DiagnosticSection section;
    section.rows.push_back(
        {std::string(texts[ui_text::data_label]), std::string(texts[ui_text::not_available_text]), {}});
    return section;
}

}  // namespace mirabex::ui
