// The keyboard picture's key table and key placement for the interface: the `KeyboardLayout`
// singleton of `Mirabex.Globals`. The picture measures its captions; this places the keys.
#pragma once

#include <QList>
#include <QObject>
#include <QVariantList>

namespace mirabex::ui::qt {

class KeyboardLayout final : public QObject {
    Q_OBJECT
    // Per row, top to bottom: its keys left to right, each {caption, units}.
    Q_PROPERTY(QVariantList rows READ rows CONSTANT)
    Q_PROPERTY(qreal picture_height READ picture_height CONSTANT)

public:
    using QObject::QObject;

    QVariantList rows() const;
    qreal picture_height() const;

    // x and width of each key of a row, flattened (x0, width0, x1, width1, ...), for a picture
    // `picture_width` wide; the three lists hold each key's caption measures and units, in key
    // order (a key missing from one of them is left out).
    Q_INVOKABLE QList<qreal> row_cells(const QList<qreal>& minimum_widths, const QList<qreal>& preferred_widths,
                                       const QList<qreal>& units, qreal picture_width) const;
    // y and height of each row, flattened the same way, for a picture `picture_height` high.
    Q_INVOKABLE QList<qreal> row_places(qreal picture_height) const;
};

}  // namespace mirabex::ui::qt
