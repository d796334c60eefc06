import QtQuick
import QtQuick.Layouts

// One fact of a list: the caption in a 132 px column, the value in monospace beside it and,
// when the fact has a source, a small note under the value naming where it was read. The row
// is 32 px high, or 48 px with a source; the embedding list stacks rows at those heights.
Item {
    id: row

    property string label
    property string source
    property string value
    // Exact comparison: a source of spaces is still a source.
    readonly property bool has_note: source !== ""

    implicitHeight: has_note ? 48 : 32
    height: implicitHeight
    implicitWidth: 144 + Math.max(value_text.implicitWidth, note_text.implicitWidth)
    Layout.minimumHeight: implicitHeight
    Layout.maximumHeight: implicitHeight
    Layout.minimumWidth: 144 + ellipsis.width
    Layout.fillWidth: true

    TextMetrics {
        id: ellipsis
        font: value_text.font
        text: "…"
    }

    PlainText {
        id: caption_text
        objectName: "info_row_label"
        width: 132
        height: row.height
        text: row.label
        font.pixelSize: 12
        color: UiTheme.text_muted
        verticalAlignment: Text.AlignVCenter
        // One line; a longer caption (an event's time and source, a long field name) ends in
        // "…" at its column's edge, so that it reads as cut rather than ending in half a letter.
        wrapMode: Text.NoWrap
        elide: Text.ElideRight
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    // The value and its note are centred as a pair; a value without a source is centred on its
    // own, on the caption's line, instead of keeping the place it would have above a note.
    Item {
        id: value_column
        x: 144
        width: Math.max(0, row.width - 144)
        height: row.height

        readonly property real content_height:
            value_text.height + (row.has_note ? 2 + note_text.height : 0)

        PlainText {
            id: value_text
            objectName: "info_row_value"
            y: (value_column.height - value_column.content_height) / 2
            width: value_column.width
            height: Math.ceil(implicitHeight)
            text: row.value
            font.family: UiTheme.mono_font_family
            font.pixelSize: 13
            color: UiTheme.text
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }

        PlainText {
            id: note_text
            objectName: "info_row_source"
            y: value_text.y + value_text.height + 2
            width: value_column.width
            height: Math.ceil(implicitHeight)
            visible: row.has_note
            text: row.source
            font.pixelSize: 10
            color: UiTheme.text_muted
            elide: Text.ElideRight
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            Accessible.ignored: !visible
        }
    }

    Rectangle {
        objectName: "info_row_divider"
        y: row.height - 1
        width: row.width
        height: 1
        color: UiTheme.border
    }
}
