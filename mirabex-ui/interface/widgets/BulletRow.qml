import QtQuick
import QtQuick.Layouts
import Mirabex.Widgets

// One verdict: a bullet and a status in the colour of the level (0 green, 1 amber, anything
// else salmon) around the label, the explanation wrapped underneath, a divider on the row's
// last pixel line. The row's height is its content plus 18 px; the content starts 9 px down
// and ends clear of the divider.
Item {
    id: row

    property string label
    property string detail
    property string status
    property int level: 0
    readonly property color level_color: UiTheme.level_color(level)

    readonly property real line_height: Math.max(bullet_text.height, label_text.height, status_text.height)
    readonly property real content_height: line_height + 3 + detail_text.height

    implicitHeight: content_height + 18
    height: implicitHeight
    Layout.minimumHeight: implicitHeight
    Layout.maximumHeight: implicitHeight
    Layout.fillWidth: true

    Item {
        id: first_line
        y: 9
        width: row.width
        height: row.line_height

        PlainText {
            id: bullet_text
            objectName: "bullet_mark"
            y: (first_line.height - height) / 2
            width: Math.ceil(implicitWidth)
            height: Math.ceil(implicitHeight)
            text: "●"
            font.pixelSize: 10
            color: row.level_color
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        PlainText {
            id: label_text
            objectName: "bullet_label"
            x: bullet_text.x + bullet_text.width + 8
            y: (first_line.height - height) / 2
            width: Math.ceil(implicitWidth)
            height: Math.ceil(implicitHeight)
            text: row.label
            font.pixelSize: 13
            color: UiTheme.text
            wrapMode: Text.NoWrap
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        PlainText {
            id: status_text
            objectName: "bullet_status"
            x: label_text.x + label_text.width + 8
            y: (first_line.height - height) / 2
            width: Math.ceil(implicitWidth)
            height: Math.ceil(implicitHeight)
            text: row.status
            font.pixelSize: 11
            font.weight: Font.DemiBold
            color: row.level_color
            wrapMode: Text.NoWrap
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }

    WrappedText {
        id: detail_text
        objectName: "bullet_detail"
        y: first_line.y + first_line.height + 3
        width: row.width
        height: Math.ceil(implicitHeight)
        given: row.detail
        keeps_units: true
        font.pixelSize: 11
        color: UiTheme.text_muted
    }

    Rectangle {
        objectName: "bullet_divider"
        y: row.height - 1
        width: row.width
        height: 1
        color: UiTheme.border
    }
}
