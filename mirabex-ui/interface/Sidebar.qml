import QtQuick
import QtQuick.Layouts
import Mirabex.Globals
import Mirabex.Widgets

// The fixed left column: logo and name, the navigation entries, and a small status card.
Rectangle {
    id: sidebar
    objectName: "sidebar"
    width: 236
    color: UiTheme.sidebar_background
    border.width: 1
    border.color: UiTheme.border
    // Below the column's minimum height the status card is pushed out of the column first (the
    // column clips it at its bottom padding: no sliver of it shows, nothing reaches the footer);
    // then the brand row's padding gives way, its bottom first, so that the last entry stays
    // whole. At the window's smallest height the card is out and the row gives 11 px of its 14.
    clip: true

    // The entries' height (32 px each, 2 px apart) and where they end with the brand row whole.
    readonly property real entries_height: nav_list.count > 0 ? nav_list.count * (32 + 2) - 2 : 0
    readonly property real entries_bottom: 14 + brand_row.natural_height + 2 + heading.height + 2 + 6 + 2 + entries_height
    readonly property real brand_squeeze: Math.max(0, Math.min(14, entries_bottom - (height - 10)))

    ColumnLayout {
        anchors.fill: parent
        anchors.topMargin: 14
        anchors.bottomMargin: 10
        anchors.leftMargin: 14
        anchors.rightMargin: 14
        spacing: 2
        clip: true

        Item {
            id: brand_row
            readonly property real natural_height: 4 + Math.max(72, brand_text.implicitHeight) + 10
            readonly property real top_padding: 4 - Math.max(0, sidebar.brand_squeeze - 10)
            readonly property real bottom_padding: 10 - Math.min(10, sidebar.brand_squeeze)
            Layout.fillWidth: true
            Layout.preferredHeight: natural_height - sidebar.brand_squeeze

            Image {
                objectName: "brand_logo"
                x: 0
                y: brand_row.top_padding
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
                y: brand_row.top_padding + Math.max(0, (brand_row.height - brand_row.top_padding - brand_row.bottom_padding - implicitHeight) / 2)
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
            id: heading
            objectName: "nav_heading"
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
            id: nav_list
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
