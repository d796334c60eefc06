import QtQuick
import QtQuick.Layouts
import Mirabex.Widgets

// A small card with one figure: a short accent bar, the caption, the value in large monospace
// and a one-line note. It asks for exactly the width of its widest text (a long note is cut
// with "…" instead) and for the height of its texts; height given beyond that is shared
// equally by the three text cells, the bar staying where it is.
Rectangle {
    id: tile

    property string caption
    property string value
    property string note
    property color accent: "transparent"

    // Each text is one line as tall as its font's line, whatever glyphs it holds, so that tiles
    // side by side keep their texts on the same rows.
    readonly property real natural_height: 14 + 3 + 4 + caption_text.height + 4 + value_text.height + 4 + note_text.height + 14
    readonly property real spare: Math.max(0, height - natural_height) / 3

    implicitHeight: natural_height
    implicitWidth: 28 + Math.max(24, Math.ceil(caption_text.implicitWidth), Math.ceil(value_text.implicitWidth),
                                 Math.min(Math.ceil(note_text.implicitWidth), Math.ceil(ellipsis.width)))
    Layout.minimumHeight: implicitHeight
    Layout.minimumWidth: implicitWidth
    Layout.maximumWidth: implicitWidth

    color: UiTheme.surface
    border.width: 1
    border.color: UiTheme.border
    radius: 10

    TextMetrics {
        id: ellipsis
        font: note_text.font
        text: "…"
    }

    Rectangle {
        objectName: "tile_accent"
        x: 14
        y: 14
        width: 24
        height: 3
        radius: 2
        color: tile.accent
    }

    PlainText {
        id: caption_text
        objectName: "tile_caption"
        x: 14
        y: 14 + 3 + 4
        width: tile.width - 28
        height: Typography.line_height(font)
        text: tile.caption
        font.pixelSize: 10
        font.weight: Font.Bold
        font.letterSpacing: 1.5
        color: UiTheme.text_muted
        wrapMode: Text.NoWrap
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    PlainText {
        id: value_text
        objectName: "tile_value"
        x: 14
        y: caption_text.y + caption_text.height + tile.spare + 4
        width: tile.width - 28
        height: Typography.line_height(font)
        text: tile.value
        font.family: UiTheme.mono_font_family
        font.pixelSize: 22
        font.weight: Font.Bold
        color: UiTheme.text_strong
        wrapMode: Text.NoWrap
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    PlainText {
        id: note_text
        objectName: "tile_note"
        x: 14
        y: value_text.y + value_text.height + tile.spare + 4
        width: tile.width - 28
        height: Typography.line_height(font)
        text: tile.note
        font.pixelSize: 11
        color: UiTheme.text_muted
        elide: Text.ElideRight
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
