/*
 * Paints a diagonal gradient over the whole item and asks for a repaint only when the list of
 * stops differs.
 */
#include "backdrop.h"

#include <QColor>
#include <QLinearGradient>
#include <QPainter>

namespace mirabex::ui::qt {

DiagonalBackdrop::DiagonalBackdrop(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setOpaquePainting(true);
}

void DiagonalBackdrop::set_stops(const QVariantList& stops) {
    if (stops == stops_) return;
    stops_ = stops;
    emit stopsChanged();
    update();
}

void DiagonalBackdrop::paint(QPainter* painter) {
    // For 800 x 600 this is 350, so the line runs from (50, -50) to (750, 650), whose
    // perpendiculars pass through the two corners.
    const qreal half_line = (width() + height()) / 4;
    const QPointF centre(width() / 2, height() / 2);
    QLinearGradient gradient(centre - QPointF(half_line, half_line), centre + QPointF(half_line, half_line));
    for (const QVariant& stop : stops_) {
        const QVariantList pair = stop.toList();
        if (pair.size() == 2) gradient.setColorAt(pair[0].toReal(), pair[1].value<QColor>());
    }
    painter->fillRect(QRectF(0, 0, width(), height()), gradient);
}

}  // namespace mirabex::ui::qt
