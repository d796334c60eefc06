// SVG path data as the curves read it: command letters and numbers, apart from blanks and
// commas. In C++, because a page shows up to a few hundred curves and each of them changes every
// second. The check and both readers take their numbers from one scanner, so that they split a
// text at the same places and agree on what a digit is: an ASCII one, as the curve texts are
// written.
#pragma once

#include <QLineF>
#include <QPainterPath>
#include <QString>

#include <vector>

namespace mirabex::ui::qt {

// Whether `text` is complete path data: command letters and numbers, apart from blanks and
// commas, the first a move, each command with a whole number of argument groups (none for a
// close). The curves make this check before they read a text, because Qt's path reader draws
// the part of a path before a fault: only complete path data is drawn.
bool is_complete_path(const QString& text);

// Path data (as is_complete_path accepts it) as a painter path; what follows a fault is dropped.
QPainterPath path_from_data(const QString& text);

// Path data of moves and lines with plain decimal numbers (the curve texts are nothing else),
// read straight into the segments that path_from_data's painter path would have between its
// points, added to `lines`, by the rules of QPainterPath: a move after a move replaces it, a
// line to the point it starts from adds nothing. False for any other data, left to
// path_from_data. Plain numbers are digits with an optional sign and decimal part, at most 15
// digits, read without from_chars but to the same value.
bool lines_from_data(const QString& text, std::vector<QLineF>& lines);

}  // namespace mirabex::ui::qt
