/*
 * Cuts UTF-8 text to a limit counted in UTF-16 units.
 */
#include "window/tooltip_text.h"

#include "mirabex/hal/text.h"

namespace mirabex::ui {

std::string cut_to_utf16_units(std::string_view utf8, std::size_t max_units) {
    std::size_t units = 0;
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        std::size_t next = pos;
        const char32_t c = text::next_code_point(utf8, next);
        const std::size_t width = c >= 0x10000 ? 2 : 1;
        if (units + width > max_units) break;
        units += width;
        // Moves on only once the whole character fits, so pos stays on a character boundary.
        pos = next;
    }
    return std::string(utf8.substr(0, pos));
}

}  // namespace mirabex::ui
