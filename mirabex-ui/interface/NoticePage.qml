import QtQuick
import QtQuick.Controls
import Mirabex.Globals
import Mirabex.Widgets

// The notice over the whole window until the user acknowledges it. It takes every pointer
// press, click and wheel turn, and the keyboard focus stays inside it: the window content
// beneath is disabled while it is shown.
FocusScope {
    id: notice
    objectName: "notice_page"

    readonly property real stack_height: 28 + title.implicitHeight + 14 + body.implicitHeight + 14
                                         + Math.max(check.implicitHeight, 18) + 14 + button_row.height + 28
    readonly property real card_height: stack_height
    readonly property real card_top: 40 + Math.max(0, (height - 80 - card_height) / 2)

    Rectangle {
        anchors.fill: parent
        color: UiTheme.overlay_background
    }

    MouseArea {
        objectName: "notice_blocker"
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        hoverEnabled: true
        onWheel: (wheel) => { wheel.accepted = true }
    }

    Item {
        x: 40
        y: notice.card_top
        width: notice.width - 80
        height: notice.card_height

        Rectangle {
            id: card
            objectName: "notice_card"
            x: Math.max(0, (parent.width - 600) / 2)
            width: 600
            height: parent.height
            color: UiTheme.surface
            border.width: 1
            border.color: UiTheme.border_strong
            radius: 12

            Rectangle {
                width: 600
                height: 3
                radius: 2
                color: UiTheme.accent
            }

            WrappedText {
                id: title
                x: 28
                y: 28
                width: 544
                given: UiTextsGlobal.notice_title
                font.pixelSize: 16
                font.weight: Font.Bold
                color: UiTheme.text_strong
            }

            WrappedText {
                id: body
                x: 28
                y: title.y + title.implicitHeight + 14
                width: 544
                given: UiTextsGlobal.notice_body
                font.pixelSize: 13
                color: UiTheme.text
            }

            CheckBox {
                id: check
                objectName: "notice_check"
                x: 28
                y: body.y + body.implicitHeight + 14
                width: 544
                height: Math.max(implicitHeight, 18)
                text: UiTextsGlobal.notice_checkbox_label
                checked: false
                Accessible.name: text
            }

            Item {
                id: button_row
                x: 28
                y: check.y + check.height + 14
                width: 544
                height: Math.max(continue_button.implicitHeight, 32)

                Button {
                    id: continue_button
                    objectName: "notice_continue"
                    width: Math.max(Math.min(implicitWidth, 544), 32)
                    height: parent.height
                    x: Math.max(0, 544 - width)
                    text: UiTextsGlobal.notice_continue_label
                    enabled: check.checked
                    opacity: enabled ? 1.0 : 0.45
                    Accessible.name: text
                    onClicked: MainWindow.notice_continue()
                }
            }
        }
    }
}
