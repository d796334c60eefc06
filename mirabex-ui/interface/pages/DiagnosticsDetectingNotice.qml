import QtQuick
import Mirabex.Globals
import Mirabex.Widgets

// Stands in the compatibility card while the matrix has no row: what the detection is doing.
PlainText {
    objectName: "detecting_notice"
    text: MainWindow.compatibility_status
    font.pixelSize: 12
    color: UiTheme.text_muted
    wrapMode: Text.NoWrap
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
