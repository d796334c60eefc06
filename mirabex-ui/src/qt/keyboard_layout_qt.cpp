/*
 * Turns the toolkit-free keyboard tables and placement functions into Qt lists that QML can read,
 * and keeps no state of its own. The picture takes captions and units from rows(), measures the
 * captions, and hands the measures back to row_cells() with its width. row_places() needs only the
 * picture's height.
 */
#include "qt/keyboard_layout_qt.h"

#include <QString>
#include <QVariantMap>

#include <algorithm>
#include <vector>

#include "window/keyboard_picture.h"

namespace mirabex::ui::qt {
namespace {

// Cell i lands at indexes 2i and 2i + 1, the order readers rely on: cells {0, 10} and {12, 20}
// become 0, 10, 12, 20.
QList<qreal> flatten(const std::vector<CellPlacement>& cells) {
    QList<qreal> out;
    out.reserve(static_cast<qsizetype>(2 * cells.size()));
    for (const CellPlacement& cell : cells) {
        out.push_back(cell.position);
        out.push_back(cell.size);
    }
    return out;
}

}  // namespace

QVariantList KeyboardLayout::rows() const {
    QVariantList rows;
    for (std::size_t r = 0; r < kKeyboardRowCount; ++r) {
        QVariantList keys;
        for (const KeySpec& key : keyboard_row(r)) {
            keys.push_back(QVariantMap{
                {QStringLiteral("caption"), QString::fromUtf8(key.caption.data(), static_cast<qsizetype>(key.caption.size()))},
                {QStringLiteral("units"), static_cast<qreal>(key.units)}});
        }
        rows.push_back(keys);
    }
    return rows;
}

qreal KeyboardLayout::picture_height() const { return keyboard_picture_height_info().preferred; }

QList<qreal> KeyboardLayout::row_cells(const QList<qreal>& minimum_widths, const QList<qreal>& preferred_widths,
                                       const QList<qreal>& units, qreal picture_width) const {
    // The shortest list sets the count, so no index below runs past an end: sizes 14, 14 and 13
    // place 13 keys.
    const qsizetype count = std::min({minimum_widths.size(), preferred_widths.size(), units.size()});
    std::vector<KeyMeasure> keys(static_cast<std::size_t>(count));
    for (qsizetype i = 0; i < count; ++i) {
        keys[static_cast<std::size_t>(i)] = KeyMeasure{static_cast<float>(minimum_widths[i]),
                                                       static_cast<float>(preferred_widths[i]),
                                                       static_cast<float>(units[i])};
    }
    return flatten(keyboard_row_cells(keys, picture_width));
}

QList<qreal> KeyboardLayout::row_places(qreal picture_height) const {
    return flatten(keyboard_row_places(picture_height));
}

}  // namespace mirabex::ui::qt
