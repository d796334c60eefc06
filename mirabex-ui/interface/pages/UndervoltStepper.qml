import QtQuick
import QtQuick.Layouts
import Mirabex.Globals
import Mirabex.Widgets

// The requested voltage offset with a step down and a step up of 10 mV. The application core
// keeps the offset between -100 and 0 mV; the buttons only ask, and each is disabled at the
// end of the range it moves towards.
RowLayout {
    id: stepper
    objectName: "undervolt_stepper"
    spacing: 10

    readonly property int offset_mv: MainWindow.undervolt_offset_mv

    PushButton {
        objectName: "undervolt_minus"
        text: MainWindow.undervolt_minus_label
        enabled: stepper.offset_mv > -100
        Layout.minimumWidth: 32
        Layout.minimumHeight: 32
        Layout.fillHeight: true
        onClicked: MainWindow.undervolt_step(-10)
    }
    PushButton {
        objectName: "undervolt_plus"
        text: MainWindow.undervolt_plus_label
        enabled: stepper.offset_mv < 0
        Layout.minimumWidth: 32
        Layout.minimumHeight: 32
        Layout.fillHeight: true
        onClicked: MainWindow.undervolt_step(10)
    }
    PlainText {
        objectName: "undervolt_offset"
        text: stepper.offset_mv + " mV"
        color: UiTheme.text
        verticalAlignment: Text.AlignVCenter
        wrapMode: Text.NoWrap
        Layout.fillHeight: true
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    // Keeps the three packed at the start of the row, whatever its width.
    Item { Layout.fillWidth: true }
}
