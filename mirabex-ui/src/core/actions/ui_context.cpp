/*
 * Sends a handler's error text to the context's own sink, or to standard error without one, and
 * its entries to the journal.
 */
#include "core/actions/ui_context.h"

namespace mirabex::ui {

void UiContext::error_line(std::string_view line) const {
    if (write_error) {
        write_error(line);
        return;
    }
    write_standard_error(line);
}

void UiContext::record(std::string_view action, std::string_view detail, const JournalOutcome& outcome) const {
    journal.record(false, action, detail, outcome);
}

}  // namespace mirabex::ui
