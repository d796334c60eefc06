// What the texts of the interface share beyond their fonts: the height of one line, taken from
// the font rather than from the glyphs drawn.
#pragma once

#include <QFont>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace mirabex::ui::qt {

class Typography final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    // The height of one line of `font`, in whole pixels: its ascent, descent and leading. A text
    // measures its lines by the glyphs it holds, and a glyph that the font lacks comes from a
    // fallback font with a taller line; boxes sized by this stay put whatever the text.
    Q_INVOKABLE static int line_height(const QFont& font);
};

}  // namespace mirabex::ui::qt
