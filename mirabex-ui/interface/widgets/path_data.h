// The check that the curves make before they hand a text to Qt's path reader, which draws the
// part of a path before a fault: only complete path data is drawn. In C++, because a page
// shows up to a few hundred curves and each of them changes every second.
#pragma once

#include <QColor>
#include <QLineF>
#include <QPainterPath>
#include <QQuickItem>
#include <QQuickPaintedItem>
#include <QString>
#include <QTransform>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <vector>

#include "sight_watch.h"

namespace mirabex::ui::qt {

// Whether `text` is SVG path data: command letters and numbers, apart from blanks and commas,
// the first a move, each command with a whole number of argument groups (none for a close).
bool is_complete_path(const QString& text);

// The root of a curve: its path text and what of it is drawn, the text when it is complete
// path data, else nothing. In C++ rather than a string property and a binding over a check in
// QML, so that a text that changes every second goes from the model to the path reader without
// passing through the script engine's heap (with a few hundred curves its collector was the
// largest cost of a page).
class CurveItem : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString path READ path WRITE set_path NOTIFY pathChanged)
    Q_PROPERTY(bool drawn READ drawn NOTIFY pathChanged)
    Q_PROPERTY(QString drawn_path READ drawn_path NOTIFY pathChanged)
public:
    using QQuickItem::QQuickItem;

    const QString& path() const { return path_; }
    void set_path(const QString& path);
    bool drawn() const { return drawn_; }
    QString drawn_path() const { return drawn_ ? path_ : QString(); }

signals:
    void pathChanged();

private:
    QString path_;
    bool drawn_ = false;
};

// What a curve strokes, read once from its text: the segments between the consecutive points of
// each subpath, as the raster engine draws them. Moves and lines with plain decimal numbers (the
// curve texts are nothing else) are read straight into segments of the 1000 x 100 box, by the
// rules of QPainterPath: a move after a move replaces it, a line to the point it starts from adds
// nothing. Any other data goes through path_from_data and is flattened as Qt flattens it.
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
// while a painted item is clipped and covered like any other. It is 2 px larger than the
// curve's box on every side, so that a curve along 0 % or 100 % keeps its whole stroke, and
// it paints again only when its path, colour or size change, and only once it can be seen: a
// curve scrolled out of the page is left as it was until it comes back into view, in time for
// the frame that shows it again.
class CurveStroke : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    // Complete path data in the 1000 x 100 box, or empty for no curve.
    Q_PROPERTY(QString path READ path WRITE set_path NOTIFY pathChanged)
    Q_PROPERTY(QColor color READ color WRITE set_color NOTIFY colorChanged)
public:
    static constexpr qreal margin = 2;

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

// SVG path data (as is_complete_path accepts it) as a painter path; what follows a fault is dropped.
QPainterPath path_from_data(const QString& text);

}  // namespace mirabex::ui::qt
