#include "curve_stroke.h"

#include <QPainter>
#include <QPen>
#include <QQuickWindow>

#include <algorithm>
#include <cmath>

namespace mirabex::ui::qt {

CurveBand::CurveBand(CurveStroke& stroke) : QQuickPaintedItem(&stroke), stroke_(stroke) {
    setAntialiasing(true);
}

void CurveBand::paint(QPainter* painter) {
    if (stroke_.segments_.empty()) return;
    QPen pen(stroke_.color_, 2);
    pen.setCapStyle(Qt::SquareCap);
    painter->setRenderHint(QPainter::Antialiasing, antialiasing());
    painter->translate(0, -y());
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    // Drawn as separate segments rather than as one path: the raster engine draws a set of
    // lines with its own line rasteriser, a few times faster than it strokes a path, and a
    // page draws a few dozen curves a second. Square caps close the joins.
    painter->drawLines(stroke_.segments_.data(), static_cast<int>(stroke_.segments_.size()));
}

CurveStroke::CurveStroke(QQuickItem* parent) : QQuickItem(parent), band_(new CurveBand(*this)) {}

void CurveStroke::set_path(const QString& path) {
    if (path == text_) return;
    text_ = path;
    shape_stale_ = true;
    emit pathChanged();
    repaint_when_seen();
}

void CurveStroke::set_color(const QColor& color) {
    if (color == color_) return;
    color_ = color;
    emit colorChanged();
    repaint_when_seen();
}

void CurveStroke::repaint_when_seen() {
    if (sight_.waiting() || !in_sight(*this)) {
        sight_.wait();
        return;
    }
    sight_.cancel();
    repaint();
}

void CurveStroke::repaint() {
    if (shape_stale_) {
        shape_ = CurveShape(text_);
        shape_stale_ = false;
    }
    segments_.clear();
    const qreal w = width() - 2 * margin();
    const qreal h = height() - 2 * margin();
    if (!shape_.empty() && w > 0 && h > 0 && color_.alpha() != 0) {
        // The path is stretched to the box, the stroke is not: 2 px whatever the stretch.
        const QTransform to_box = QTransform::fromScale(w / kCurveBoxWidth, h / kCurveBoxHeight) *
                                  QTransform::fromTranslate(margin(), margin());
        shape_.segments(to_box, segments_);
    }
    // The rows the segments reach. Half the pen and a square cap reach 1.5 px past a segment's
    // end; the antialiased edge touches the row beyond.
    qreal band_top = 0;
    qreal band_bottom = 0;
    if (!segments_.empty()) {
        qreal top = height();
        qreal bottom = 0;
        for (const QLineF& segment : segments_) {
            top = std::min({top, segment.y1(), segment.y2()});
            bottom = std::max({bottom, segment.y1(), segment.y2()});
        }
        constexpr qreal reach = 3;
        band_top = std::max<qreal>(0, std::floor(top - reach));
        band_bottom = std::min(height(), std::ceil(bottom + reach));
        // At a scale of a fraction (150 %), a band that starts lower would fall between device
        // pixels and its texture would be scaled unlike the whole stroke's: the band is then
        // the whole stroke.
        const qreal scale = window() != nullptr ? window()->effectiveDevicePixelRatio() : 1;
        if (scale != std::floor(scale)) {
            band_top = 0;
            band_bottom = height();
        }
    }
    band_->setY(band_top);
    band_->setSize(QSizeF(width(), std::max<qreal>(0, band_bottom - band_top)));  // a curve above the stroke
    band_->update();
}

void CurveStroke::itemChange(ItemChange change, const ItemChangeData& value) {
    QQuickItem::itemChange(change, value);
    if (change == ItemSceneChange) sight_.window_changed();
    if (change == ItemDevicePixelRatioHasChanged) polish();
}

void CurveStroke::geometryChange(const QRectF& new_geometry, const QRectF& old_geometry) {
    QQuickItem::geometryChange(new_geometry, old_geometry);
    // Laid out again before the next frame, in sight or not, as a painted item repaints at
    // every new size: a band of the old size never stands past the stroke. Once per frame,
    // however many of the stroke's sizes change in it.
    if (new_geometry.size() != old_geometry.size()) polish();
}

void CurveStroke::updatePolish() {
    sight_.cancel();
    repaint();
}

}  // namespace mirabex::ui::qt
