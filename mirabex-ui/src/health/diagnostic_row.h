// The label, value and source rows of every information list, and the section that groups
// them under a note.
#pragma once

#include <string>
#include <vector>

#include "texts/ui_texts.h"

namespace mirabex::ui {

struct DiagnosticRow {
    std::string label;
    std::string value;   // already formatted; a value that could not be read is not_available_text
    std::string source;  // where the value was read; empty when the row names none
    friend bool operator==(const DiagnosticRow&, const DiagnosticRow&) = default;
};

struct DiagnosticSection {
    std::vector<DiagnosticRow> rows;  // in screen order
    std::string note;
    friend bool operator==(const DiagnosticSection&, const DiagnosticSection&) = default;
};

// The section of a record the system report lacks: one "Data / not available" row, no note.
DiagnosticSection no_data_section(const UiTexts& texts);

}  // namespace mirabex::ui
