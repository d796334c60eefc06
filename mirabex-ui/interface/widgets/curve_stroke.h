// The stroke of a curve and the band of rows it paints.
#pragma once

#include <QColor>
#include <QLineF>
#include <QQuickItem>
#include <QQuickPaintedItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <vector>

#include "curve_shape.h"
#include "sight_watch.h"
#include "window/curve_box.h"

namespace mirabex::ui::qt {

class CurveStroke;

// The rows of a curve's stroke that its segments reach, painted: a strip across the stroke's
// whole width, so that a frame repaints (with what lies under it) only the rows that the curve
// crosses now and crossed before, not the whole chart. It stands at a whole pixel in its stroke,
// so that the curve falls on the same pixels as in a painting of the whole stroke.
class CurveBand final : public QQuickPaintedItem {
public:
    explicit CurveBand(CurveStroke& stroke);
    void paint(QPainter* painter) override;

private:
    CurveStroke& stroke_;
};

// The stroke of a curve, painted by items of its own: Qt's software scene graph paints a
// Shape straight into the window, past the clip of a scroll view and over what lies on top,
// while a painted item is clipped and covered like any other. It is `margin` larger than the
// curve's box on every side, so that a curve along 0 % or 100 % keeps its whole stroke, and
// it paints again only when its path, colour or size change, and only once it can be seen: a
// curve scrolled out of the page is left as it was until it comes back into view, in time for
// the frame that shows it again.
class CurveStroke : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    // Complete path data in the box, or empty for no curve.
    Q_PROPERTY(QString path READ path WRITE set_path NOTIFY pathChanged)
    Q_PROPERTY(QColor color READ color WRITE set_color NOTIFY colorChanged)
    // By how much the stroke stands past the curve's item on every side: the curves' box
    // (window/curve_box.h) is stretched over the stroke less this margin.
    Q_PROPERTY(qreal margin READ margin CONSTANT)
public:
    static constexpr qreal margin() { return 2; }

    explicit CurveStroke(QQuickItem* parent = nullptr);

    const QString& path() const { return text_; }
    void set_path(const QString& path);
    QColor color() const { return color_; }
    void set_color(const QColor& color);

signals:
    void pathChanged();
    void colorChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData& value) override;
    void geometryChange(const QRectF& new_geometry, const QRectF& old_geometry) override;
    void updatePolish() override;

private:
    friend class CurveBand;

    // Now when the curve can be seen, else at the frame that brings it into view.
    void repaint_when_seen();
    // Lays the segments out in the item, fits the band to them and has it painted.
    void repaint();

    QString text_;
    // Read from text_ at the next repaint: a text that is replaced before it is seen is never read.
    bool shape_stale_ = false;
    CurveShape shape_;
    std::vector<QLineF> segments_;  // in the item
    QColor color_ = Qt::transparent;
    CurveBand* band_;  // a child
    SightWatch sight_{*this, [this] { repaint(); }};
};

}  // namespace mirabex::ui::qt
