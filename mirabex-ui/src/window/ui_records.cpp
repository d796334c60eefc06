#include "window/ui_records.h"

namespace mirabex::ui {

std::vector<NavItem> make_nav_items(const UiTexts& texts) {
    constexpr std::size_t first_label = 7;
    constexpr std::size_t page_count = 12;
    std::vector<NavItem> items;
    items.reserve(page_count);
    for (std::size_t page = 0; page < page_count; ++page) {
        items.push_back(NavItem{std::string(texts[first_label + page]), true});
    }
    return items;
}

}  // namespace mirabex::ui
