import QtQuick
import QtQuick.Layouts
import Mirabex.Globals
import Mirabex.Widgets

// The fixed left column: logo and name, the navigation entries, and a small status card.
Rectangle {
    id: sidebar
    width: 236
    color: UiTheme.sidebar_background
    border.width: 1
    border.color: UiTheme.border
    // Below the minimum height the status card is pushed out of the column, not over the footer.
    clip: true

    ColumnLayout {
        anchors.fill: parent
        anchors.topMargin: 14
        anchors.bottomMargin: 10
        anchors.leftMargin: 14
        anchors.rightMargin: 14
        spacing: 2

        Item {
            id: brand_row
            Layout.fillWidth: true
            Layout.preferredHeight: 4 + Math.max(72, brand_text.implicitHeight) + 10

            Image {
                objectName: "brand_logo"
                x: 0
                y: 4
                width: 72
                height: 72
                // Decoded at the shown size times the screen's pixel ratio, so it stays sharp.
                source: "images/mirabex.png"
                sourceSize: Qt.size(72, 72)
                fillMode: Image.PreserveAspectFit
                smooth: true
                mipmap: true
                Accessible.role: Accessible.Graphic
            }

            Column {
                id: brand_text
                x: 84
                y: 4 + Math.max(0, (brand_row.height - 14 - implicitHeight) / 2)
                width: brand_row.width - 84
                spacing: 2

                PlainText {
                    text: UiTextsGlobal.product_name
                    font.pixelSize: 22
                    font.weight: Font.ExtraBold
                    color: UiTheme.text_strong
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                PlainText {
                    text: "SANTÉ MATÉRIELLE"
                    font.pixelSize: 9
                    font.weight: Font.Bold
                    font.letterSpacing: 2
                    color: UiTheme.accent
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }
        }

        PlainText {
            Layout.fillWidth: true
            text: "NAVIGATION"
            font.pixelSize: 9
            font.weight: Font.Bold
            font.letterSpacing: 2
            color: UiTheme.text_muted
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }

        Item {
            Layout.fillWidth: true
            Layout.minimumHeight: 6
            Layout.maximumHeight: 6
        }

        Repeater {
            objectName: "nav_list"
            model: MainWindow.nav_items
            delegate: NavEntry {
                required property var model
                objectName: "nav_entry_" + index
                label: model.label
                item_enabled: model.enabled
            }
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.minimumHeight: 0
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: status_lines.implicitHeight + 20
            radius: 9
            color: UiTheme.surface_selected

            Column {
                id: status_lines
                x: 10
                y: 10
                width: parent.width - 20
                spacing: 3

                PlainText {
                    text: UiTextsGlobal.readonly_keyboard_kicker
                    font.pixelSize: 9
                    font.weight: Font.Bold
                    font.letterSpacing: 1.5
                    color: UiTheme.good
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                PlainText {
                    text: UiTextsGlobal.about_version
                    font.family: UiTheme.mono_font_family
                    font.pixelSize: 9
                    color: UiTheme.text_muted
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                PlainText {
                    text: "1 Hz · local"
                    font.pixelSize: 9
                    color: UiTheme.text_muted
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }
        }
    }

    Rectangle {
        x: 235
        width: 1
        height: parent.height
        color: UiTheme.border
    }
}
