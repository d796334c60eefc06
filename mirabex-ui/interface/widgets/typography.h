// What the texts of the interface share beyond their fonts: the height of one line, taken from
// the font rather than from the glyphs drawn, and where a wrapped line must not break.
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

    // `text` as the window draws it: the space between a number and its unit ("8 Go", "2.0 To",
    // "47 %", "45 °C") and the one before a middle-dot separator become no-break spaces, so that
    // a wrapped line never ends on a bare number or starts with "·". Display only: the texts
    // themselves, the report and the exports keep their ordinary spaces.
    Q_INVOKABLE static QString keep_units(const QString& text);

    // `text` as the window draws it wrapped at `width` in `font` (as a Text item with
    // Text.Wrap lays it out): where a line would end at a hyphen inside a word ("arrière-" of
    // "arrière-plan", "--" of "--background", "HMA82GU6DJR8N-" of a part number), the space
    // before that word becomes a line break, so that the word starts the next line whole. A word
    // wider than the line is left to the layout. Display only, as for the units. No character
    // is added: a no-break hyphen or a word joiner would come from a fallback font here, with
    // another glyph or a taller line.
    Q_INVOKABLE static QString keep_hyphenated_words(const QString& text, const QFont& font, qreal width);
};

}  // namespace mirabex::ui::qt
