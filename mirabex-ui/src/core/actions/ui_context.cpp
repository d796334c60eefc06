#include "core/actions/ui_controller.h"

#include <cstdio>

namespace mirabex::ui {

void UiContext::error_line(std::string_view line) const {
    if (write_error) {
        write_error(line);
        return;
    }
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

void UiContext::record(std::string_view action, std::string_view detail, const JournalOutcome& outcome) const {
    journal.record(false, action, detail, outcome);
}

}  // namespace mirabex::ui
