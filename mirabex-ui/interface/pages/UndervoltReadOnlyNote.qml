import QtQuick
import Mirabex.Globals
import Mirabex.Widgets

// What the undervolt card says while voltage writes are not enabled: that nothing is changed.
PlainText {
    objectName: "undervolt_note"
    text: MainWindow.undervolt_note
    font.pixelSize: 12
    color: UiTheme.text_muted
    wrapMode: Text.Wrap
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
