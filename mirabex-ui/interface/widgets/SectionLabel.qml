import QtQuick

// The small spaced capitals above a card or a list. Always one line: a text wider than its
// place runs on rather than wrapping or ending in "…".
PlainText {
    height: Math.ceil(implicitHeight)
    font.pixelSize: 10
    font.weight: Font.Bold
    font.letterSpacing: 2
    color: UiTheme.text_muted
    wrapMode: Text.NoWrap
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
