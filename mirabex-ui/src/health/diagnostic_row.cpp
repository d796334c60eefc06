#include "health/diagnostic_row.h"

#include "health/text_fill.h"

namespace mirabex::ui {

DiagnosticSection no_data_section(const UiTexts& texts) {
    DiagnosticSection section;
    section.rows.push_back({std::string(texts[kDataLabelText]), std::string(texts[kNotAvailableText]), {}});
    return section;
}

}  // namespace mirabex::ui
