// The window's 135° background gradient as the software scene graph draws it: copied from a
// small band of ready pixels into each region that changes, instead of filled again, pixel by
// pixel and across the thread pool, under every curve that moves.
#pragma once

#include <QGradientStops>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace mirabex::ui::qt {

// A 135° gradient is constant along every line x + y = c, so row y of the box is row 0 shifted
// left by y: a band of `band_rows` rows, each one pixel further along the gradient than the
// one above, holds every row of the box; a change of `band_rows` rows or fewer is one copy.
class GradientBand {
public:
    static constexpr int band_rows = 16;

    // The gradient from the box's top-left corner to its bottom-right one, both ends on the end
    // stops, as a LinearGradient from (w/2 - (w+h)/4, h/2 - (w+h)/4) to
    // (w/2 + (w+h)/4, h/2 + (w+h)/4) fills it.
    void make(const QSize& box, const QGradientStops& stops);
    const QImage& pixels() const { return pixels_; }
    const QSize& box() const { return box_; }

    // Copies the rows `rect` (in the box's pixels, within it) of the box to `painter`, whose
    // transformation must be the identity, at `at` + the rect's own position.
    void draw(QPainter& painter, const QPoint& at, const QRect& rect) const;

private:
    QImage pixels_;
    QSize box_;
};

// The window's background gradient for the software scene graph, given the stops of the
// LinearGradient that a Shape draws with the other scene graphs. `available` tells whether this
// item draws it (the scene graph is the software one); where it does not, it draws nothing.
class WindowGradient : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    // A QtQuick.Shapes LinearGradient (or any object with a `stops` list of GradientStop).
    Q_PROPERTY(QObject* gradient READ gradient WRITE set_gradient NOTIFY gradientChanged)
    Q_PROPERTY(bool available READ available CONSTANT)
public:
    explicit WindowGradient(QQuickItem* parent = nullptr);

    QObject* gradient() const { return gradient_; }
    void set_gradient(QObject* gradient);
    static bool available();

    // The stops of `gradient`, in the order given.
    static QGradientStops stops_of(QObject* gradient);

signals:
    void gradientChanged();

protected:
    QSGNode* updatePaintNode(QSGNode* node, UpdatePaintNodeData*) override;
    void geometryChange(const QRectF& now, const QRectF& before) override;

private slots:
    void read_stops();

private:

    QPointer<QObject> gradient_;
    QMetaObject::Connection updated_;
    QGradientStops stops_;
    bool stale_ = true;
};

}  // namespace mirabex::ui::qt
