// What a curve strokes, read once from its text.
#pragma once

#include <QLineF>
#include <QPainterPath>
#include <QString>
#include <QTransform>

#include <optional>
#include <vector>

namespace mirabex::ui::qt {

// The segments between the consecutive points of each subpath, as the raster engine draws them.
// Moves and lines with plain decimal numbers (the curve texts are nothing else) are read straight
// into segments of the box (lines_from_data); any other data goes through path_from_data and is
// flattened as Qt flattens it.
class CurveShape {
public:
    CurveShape() = default;
    explicit CurveShape(const QString& text);

    bool empty() const;
    // The segments through `to_box`, into `out` (cleared first).
    void segments(const QTransform& to_box, std::vector<QLineF>& out) const;
    // Whether the text was read without a painter path.
    bool read_directly() const { return !path_; }

private:
    std::vector<QLineF> lines_;  // in the box, when read directly
    std::optional<QPainterPath> path_;
};

}  // namespace mirabex::ui::qt
