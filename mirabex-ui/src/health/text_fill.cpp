/*
 * Fills marks in texts and puts numbers into the forms those texts take. Both fillers copy the
 * text piece by piece into a new string and resume after the mark just replaced, so an inserted
 * value is never searched.
 */
#include "health/text_fill.h"

#include <cmath>
#include <limits>

#include "mirabex/hal/text.h"

namespace mirabex::ui {

// The place must not be empty: it would match without moving the search forward, and the loop
// would not end.
std::string fill_all(std::string_view text, std::string_view place, std::string_view value) {
    std::string out;
    out.reserve(text.size() + value.size());
    std::size_t from = 0;
    for (std::size_t at = text.find(place); at != std::string_view::npos; at = text.find(place, from)) {
        out.append(text, from, at - from);
        out.append(value);
        from = at + place.size();
    }
    out.append(text, from);
    return out;
}

std::string fill_in_order(std::string_view text, std::initializer_list<Place> places) {
    std::string out;
    out.reserve(text.size() + 32);
    std::size_t from = 0;
    for (const Place& p : places) {
        const std::size_t at = text.find(p.place, from);
        // A missing mark ends the filling: later places are skipped and the rest of the text is
        // copied as it stands.
        if (at == std::string_view::npos) break;
        out.append(text, from, at - from);
        out.append(p.value);
        from = at + p.place.size();
    }
    out.append(text, from);
    return out;
}

std::string fixed(double value, int decimals) { return text::format_fixed(value, decimals); }

std::string binary_gigabytes(std::uint64_t bytes) {
    constexpr double gibibyte = 1024.0 * 1024.0 * 1024.0;
    // 1.5 GiB gives "2"; less than half a GiB gives "0".
    return text::format_unsigned(static_cast<std::uint64_t>(std::round(static_cast<double>(bytes) / gibibyte)));
}

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) noexcept {
    // Comparing with the maximum minus b cannot wrap, whereas testing a + b after the fact would
    // already have overflowed.
    return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

}  // namespace mirabex::ui
