import QtQuick
import Mirabex.Widgets

// One logical processor: its name and latest load on top, its recent load as a curve coloured
// by how busy it is, and its frequency underneath. Always 112 px high; its texts never wrap or
// end in "…", so the card reports in `min_width` the width they need and the grid keeps every
// card at least that wide. While it is scrolled out of the page it keeps showing what it showed
// (CoreRowFields), and catches up in the frame that brings it back.
CoreRowFields {
    id: body

    // Below 50 green, below 80 amber, else red; a NaN fails both tests and reads as red.
    readonly property color load_color:
        shown_latest < 50 ? UiTheme.good : shown_latest < 80 ? UiTheme.warning : UiTheme.critical

    readonly property real header_height: Math.max(name_text.implicitHeight, load_text.implicitHeight)

    label_width: name_text.width
    load_width: load_text.width
    frequency_width: frequency_text.width

    implicitWidth: min_width
    implicitHeight: 112
    height: 112

    // The card's fields (curve, frequency, label, load, latest) are CoreRowFields' own: a
    // delegate takes them straight from its model row, so a republished row updates only the
    // fields that changed, without running script. Its children show the shown_* ones.
    Rectangle {
        width: body.width
        height: body.height
        color: UiTheme.surface
        border.width: 1
        border.color: UiTheme.border
        radius: 10
    }

    // The header line: the name at the left, the load figure ending 12 px from the right edge.
    PlainText {
        id: name_text
        objectName: "core_name"
        text: body.shown_label
        x: 12
        y: 12
        width: Math.ceil(implicitWidth)
        height: Math.ceil(body.header_height)
        font.pixelSize: 10
        font.weight: Font.Bold
        font.letterSpacing: 1
        color: UiTheme.text_muted
        wrapMode: Text.NoWrap
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    PlainText {
        id: load_text
        objectName: "core_load"
        text: body.shown_load
        x: body.width - 12 - width
        y: 12
        width: Math.ceil(implicitWidth)
        height: name_text.height
        font.family: UiTheme.mono_font_family
        font.pixelSize: 16
        font.weight: Font.Bold
        color: UiTheme.text_strong
        horizontalAlignment: Text.AlignRight
        wrapMode: Text.NoWrap
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    // The curve takes whatever height the texts leave, never less than 34 px.
    CurvePath {
        id: curve
        objectName: "core_curve"
        path: body.shown_curve
        x: 12
        y: name_text.y + name_text.height + 6
        width: body.width - 24
        height: Math.max(34, body.height - 12 - name_text.height - 6 - 6 - frequency_text.height - 12)
        color: body.load_color
    }

    PlainText {
        id: frequency_text
        objectName: "core_frequency"
        text: body.shown_frequency
        x: 12
        y: curve.y + curve.height + 6
        width: Math.ceil(implicitWidth)
        height: Math.ceil(implicitHeight)
        font.family: UiTheme.mono_font_family
        font.pixelSize: 10
        color: UiTheme.text_muted
        wrapMode: Text.NoWrap
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
