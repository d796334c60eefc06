/*
 * Builds the sidebar rows from the UI texts.
 */
#include "window/ui_records.h"

#include "texts/ui_text_entries.h"
#include "window/pages.h"

namespace mirabex::ui {

std::vector<NavItem> make_nav_items(const UiTexts& texts) {
    std::vector<NavItem> items;
    items.reserve(kPageCount);
    for (std::size_t page = 0; page < kPageCount; ++page) {
        // The navigation entries must be consecutive and in page order, starting at nav_system.
        items.push_back(NavItem{std::string(texts[ui_text::nav_system + page]), true});
    }
    return items;
}

}  // namespace mirabex::ui
