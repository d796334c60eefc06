import QtQuick
import Mirabex.Widgets

// A text wrapped at word boundaries, as the window wraps each of its texts: a word that holds
// a hyphen is never cut at it (nor, where `keeps_units`, a number from its unit). What it draws
// may differ from `given` by those line breaks; its accessible name is `given` itself.
PlainText {
    id: wrapped

    // The text as the window's properties hold it.
    property string given
    // Values and verdicts: a number stays on the line of its unit.
    property bool keeps_units: false

    text: Typography.keep_hyphenated_words(keeps_units ? Typography.keep_units(given) : given, font,
                                           width - leftPadding - rightPadding)
    wrapMode: Text.Wrap
    Accessible.role: Accessible.StaticText
    Accessible.name: given
}
