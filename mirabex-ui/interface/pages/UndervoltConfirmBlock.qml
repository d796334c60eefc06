import QtQuick
import QtQuick.Layouts
import Mirabex.Globals
import Mirabex.Widgets

// The warning before a voltage change, with Confirm and Cancel. Neither button is styled as
// the default choice: the user reads the warning and picks one.
Column {
    id: block
    objectName: "undervolt_confirm_block"
    spacing: 10

    WrappedText {
        objectName: "undervolt_warning"
        width: block.width
        height: Math.ceil(implicitHeight)
        given: MainWindow.undervolt_warning
        font.pixelSize: 12
        color: UiTheme.accent
    }

    RowLayout {
        width: block.width
        height: Math.max(32, implicitHeight)
        spacing: 10

        PushButton {
            objectName: "undervolt_confirm"
            text: MainWindow.undervolt_confirm_label
            Layout.minimumWidth: 32
            Layout.minimumHeight: 32
            Layout.fillHeight: true
            onClicked: MainWindow.undervolt_confirm()
        }
        PushButton {
            objectName: "undervolt_cancel"
            text: MainWindow.undervolt_cancel_label
            Layout.minimumWidth: 32
            Layout.minimumHeight: 32
            Layout.fillHeight: true
            onClicked: MainWindow.undervolt_cancel()
        }
        // Keeps the two buttons packed at the start of the row.
        Item { Layout.fillWidth: true }
    }
}
