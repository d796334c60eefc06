// Picking the plan identifier out of the power plan tool's output.
#include <algorithm>

#include "mirabex/hal/power_plan.h"
#include "mirabex/hal/text.h"

namespace mirabex::hal {
namespace {

// Accepts exactly 36 characters: four hyphens and 32 hex digits in either case. The size test
// comes first, so longer or shorter words, such as an identifier still in braces (38 characters),
// are refused at once.
bool is_guid_word(std::string_view word) {
    if (word.size() != 36) return false;
    int hyphens = 0;
    for (const char c : word) {
        if (c == '-') {
            ++hyphens;
        } else if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) {
            return false;
        }
    }
    return hyphens == 4;
}

}  // namespace

// Splits the decoded output at white space and returns the first word that passes is_guid_word, or
// nullopt when none does.
std::optional<PowerPlanGuid> find_power_plan_guid(std::string_view output) {
    const std::string decoded = text::decode_utf8_lossy(output);
    const std::string_view all(decoded);
    std::size_t pos = 0;
    std::size_t word_start = std::string_view::npos;
    while (pos <= all.size()) {
        // Taken before next_code_point moves pos on, so a word ends before the space that closes
        // it.
        const std::size_t here = pos;
        const bool at_end = pos == all.size();
        const bool space = !at_end && text::is_white_space(text::next_code_point(all, pos));
        // The end of the text closes a word too, so an identifier with nothing after it is still
        // tested.
        if (at_end || space) {
            if (word_start != std::string_view::npos) {
                const auto word = all.substr(word_start, here - word_start);
                if (is_guid_word(word)) return PowerPlanGuid(word);
                word_start = std::string_view::npos;
            }
            if (at_end) break;
        } else if (word_start == std::string_view::npos) {
            word_start = here;
        }
    }
    return std::nullopt;
}

}  // namespace mirabex::hal
