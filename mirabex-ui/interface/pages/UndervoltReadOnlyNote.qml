import QtQuick
import Mirabex.Globals
import Mirabex.Widgets

// What the undervolt card says while voltage writes are not enabled: that nothing is changed.
WrappedText {
    objectName: "undervolt_note"
    given: MainWindow.undervolt_note
    font.pixelSize: 12
    color: UiTheme.text_muted
}
