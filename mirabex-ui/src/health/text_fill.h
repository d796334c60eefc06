// The placeholders of the health and diagnostics texts, and the number forms they take.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace mirabex::ui {

// Every occurrence of `place` in `text` takes `value`; the value is inserted as is and never
// searched for places itself.
std::string fill_all(std::string_view text, std::string_view place, std::string_view value);

struct Place {
    std::string_view place;
    std::string_view value;
};
// Each place in turn takes the first occurrence of its mark after the one filled before it.
std::string fill_in_order(std::string_view text, std::initializer_list<Place> places);

// Fixed notation with a point in every locale, correctly rounded (a tie to the even digit).
std::string fixed(double value, int decimals);
// A byte count in binary gigabytes, rounded half away from zero ("8" for 8 GiB).
std::string binary_gigabytes(std::uint64_t bytes);
// Adds without wrapping: a sum of sizes from a hostile report stays the largest value.
std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) noexcept;

}  // namespace mirabex::ui
