/*
 * Turns path text into line segments, falling back to a painter path, and maps them through a
 * transform on request.
 */
#include "curve_shape.h"

#include "path_grammar.h"

namespace mirabex::ui::qt {

CurveShape::CurveShape(const QString& text) {
    lines_.reserve(static_cast<std::size_t>(text.size()) / 12);  // a minute's curve in one go
    if (!lines_from_data(text, lines_)) {
        // Drops whatever the failed read may have appended.
        lines_.clear();
        path_ = path_from_data(text);
    }
}

bool CurveShape::empty() const { return path_ ? path_->isEmpty() : lines_.empty(); }

void CurveShape::segments(const QTransform& to_box, std::vector<QLineF>& out) const {
    out.clear();
    if (!path_) {
        out.reserve(lines_.size());
        for (const QLineF& line : lines_) out.emplace_back(to_box.map(line.p1()), to_box.map(line.p2()));
        return;
    }
    for (const QPolygonF& part : path_->toSubpathPolygons(to_box)) {
        // Three points give two segments; none joins one subpath to the next.
        for (qsizetype i = 1; i < part.size(); ++i) out.emplace_back(part[i - 1], part[i]);
    }
}

}  // namespace mirabex::ui::qt
