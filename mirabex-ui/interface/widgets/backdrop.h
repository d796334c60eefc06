// The window's background: a linear gradient from the top-left corner to the bottom-right one,
// painted once for each size of the window rather than under every part that changes.
#pragma once

#include <QQuickPaintedItem>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace mirabex::ui::qt {

// At 135°: the gradient line runs from the top-left towards the bottom-right corner and is as
// long as the item's projection on it, so both corners sit exactly on the end stops. The
// renderer keeps the painted image and copies from it wherever something in front changes.
class DiagonalBackdrop : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    // The stops in order, each a list of its position (0 to 1) and its colour.
    Q_PROPERTY(QVariantList stops READ stops WRITE set_stops NOTIFY stopsChanged)
public:
    explicit DiagonalBackdrop(QQuickItem* parent = nullptr);

    const QVariantList& stops() const { return stops_; }
    void set_stops(const QVariantList& stops);

    void paint(QPainter* painter) override;

signals:
    void stopsChanged();

private:
    QVariantList stops_;
};

}  // namespace mirabex::ui::qt
