// The points of the curves' path texts: "M x y" or "L x y" with one decimal each, written as
// fmt's "{:.1f}" writes them, but without its general float machinery: a full minute curve has
// close to a thousand numbers and is redrawn every second.
#pragma once

#include <string>

namespace mirabex::ui {

// Appends "M" (a new stroke) or "L" and the two coordinates, after a space unless `text` is empty.
void append_path_point(std::string& text, bool continues, double x, double y);

// `value` with exactly one decimal, rounded as "{:.1f}" rounds (half to even on the exact
// binary value).
void append_one_decimal(std::string& text, double value);

}  // namespace mirabex::ui
