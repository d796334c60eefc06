import QtQuick
import QtQuick.Layouts
import Mirabex.Widgets

// One entry of the System page's hardware list: the label as a small spaced caption, the value
// in monospace below it and, when there is one, the source in small print below that; a divider
// along the lower edge. Value and source wrap, so the row grows with them. The texts are
// stacked from 8 px down at their own heights and end above the divider; the row is their
// height plus 20 px, counting the source's line even when there is none.
Item {
    id: stack

    property string label
    property string value
    property string source
    readonly property bool has_source: source !== ""

    readonly property real content_height: label_text.height + 3 + value_text.height + 3 + source_text.height

    implicitHeight: content_height + 20
    height: implicitHeight
    Layout.minimumHeight: implicitHeight
    Layout.maximumHeight: implicitHeight
    Layout.fillWidth: true

    PlainText {
        id: label_text
        objectName: "detail_label"
        y: 8
        width: stack.width
        height: Math.ceil(implicitHeight)
        text: stack.label
        font.pixelSize: 11
        font.weight: Font.Bold
        font.letterSpacing: 1
        color: UiTheme.text_muted
        wrapMode: Text.NoWrap
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    WrappedText {
        id: value_text
        objectName: "detail_value"
        y: label_text.y + label_text.height + 3
        width: stack.width
        height: Math.ceil(implicitHeight)
        given: stack.value
        keeps_units: true
        font.family: UiTheme.mono_font_family
        font.pixelSize: 12
        color: UiTheme.text
    }

    WrappedText {
        id: source_text
        objectName: "detail_source"
        y: value_text.y + value_text.height + 3
        width: stack.width
        height: Math.ceil(implicitHeight)
        visible: stack.has_source
        given: stack.source
        keeps_units: true
        font.pixelSize: 10
        color: UiTheme.text_muted
        Accessible.ignored: !visible
    }

    Rectangle {
        objectName: "detail_divider"
        y: stack.height - 1
        width: stack.width
        height: 1
        color: UiTheme.border
    }
}
