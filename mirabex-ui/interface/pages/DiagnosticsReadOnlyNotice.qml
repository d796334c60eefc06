import QtQuick
import Mirabex.Globals
import Mirabex.Widgets

// The amber box under the header while the program runs read-only. The page gives the width;
// the box is as high as the note wrapped 12 px in from each side, plus those 12 px above and below.
Rectangle {
    id: notice
    objectName: "read_only_notice"

    implicitHeight: note_text.height + 24
    color: UiTheme.warning_surface
    border.width: 1
    border.color: UiTheme.warning_border
    radius: 10

    WrappedText {
        id: note_text
        objectName: "read_only_notice_text"
        x: 12
        y: 12
        width: notice.width - 24
        height: Math.ceil(implicitHeight)
        given: MainWindow.read_only_note
        font.pixelSize: 12
        color: UiTheme.warning
    }
}
