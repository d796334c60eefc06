import QtQuick
import QtQuick.Layouts
import Mirabex.Widgets

// One live measurement: caption and monospace line at the top left, the value at the top right,
// the recent readings as a curve over three grid lines, and a note at the bottom. It shows one
// MetricCardData, given as `card` (a row of a card model or the power card); Item's own `data`
// is its list of children. The embedding page gives the size; the curve takes whatever height
// the texts leave, never less than 54 px.
Rectangle {
    id: metric_card

    property var card: ({})

    function field(name) {
        const value = card ? card[name] : undefined
        return value === undefined || value === null ? "" : String(value)
    }

    readonly property string curve: field("curve")
    readonly property string key: field("key")
    readonly property color curve_color: {
        switch (key) {
        case "cpu": return UiTheme.critical
        case "ram": case "freq": return UiTheme.info
        case "gpu": case "temp": return UiTheme.good
        default: return UiTheme.warning
        }
    }

    // Each text is one line as tall as its font's line, whatever glyphs it holds: a "—" drawn
    // from a fallback font must not push the chart below its neighbour's.
    readonly property real heading_height: Math.max(caption_text.height + 3 + line_text.height, value_text.height)
    readonly property real chart_height: Math.max(54, height - 36 - 20 - heading_height - note_text.height)

    implicitWidth: 36 + Math.max(caption_text.implicitWidth + 8 + value_text.implicitWidth, note_text.implicitWidth)
    implicitHeight: 36 + 20 + heading_height + 54 + note_text.height
    Layout.minimumHeight: implicitHeight

    color: UiTheme.surface
    border.width: 1
    border.color: UiTheme.border
    radius: 12

    Item {
        id: heading
        x: 18
        y: 18
        width: metric_card.width - 36
        height: metric_card.heading_height

        // When the value is the taller, the caption and the line share the extra height.
        readonly property real spare: (height - caption_text.height - 3 - line_text.height) / 2

        PlainText {
            id: caption_text
            objectName: "metric_caption"
            // Clear of the value by the gap the texts of a row keep between them.
            width: Math.max(0, heading.width - value_text.width - 8)
            height: Typography.line_height(font)
            text: metric_card.field("caption")
            font.pixelSize: 10
            font.weight: Font.Bold
            font.letterSpacing: 2
            color: UiTheme.text_muted
            wrapMode: Text.NoWrap
            // Cut rather than run on under the value when a narrow card leaves it no room.
            elide: Text.ElideRight
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }

        PlainText {
            id: line_text
            objectName: "metric_line"
            y: caption_text.height + heading.spare + 3
            width: caption_text.width
            height: Typography.line_height(font)
            text: metric_card.field("line")
            font.family: UiTheme.mono_font_family
            font.pixelSize: 12
            color: UiTheme.text
            elide: Text.ElideRight
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }

        PlainText {
            id: value_text
            objectName: "metric_value"
            x: heading.width - width
            width: Math.ceil(implicitWidth)
            height: Typography.line_height(font)
            text: metric_card.field("value")
            font.family: UiTheme.mono_font_family
            font.pixelSize: 28
            font.weight: Font.Bold
            color: UiTheme.text_strong
            horizontalAlignment: Text.AlignRight
            wrapMode: Text.NoWrap
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }

    Item {
        id: chart
        objectName: "metric_chart"
        x: 18
        y: heading.y + heading.height + 10
        width: metric_card.width - 36
        height: metric_card.chart_height

        Repeater {
            model: 3
            Rectangle {
                required property int index
                objectName: "metric_grid_line"
                y: index === 0 ? 0 : index === 1 ? Math.floor(chart.height / 2) : chart.height - 1
                width: chart.width
                height: 1
                color: UiTheme.border
            }
        }

        // Half the stroke in from every side, so that the curve at 0 or 100 % is drawn whole.
        CurvePath {
            objectName: "metric_curve"
            x: 1
            y: 1
            width: Math.max(0, chart.width - 2)
            height: Math.max(0, chart.height - 2)
            path: metric_card.curve
            color: metric_card.curve_color
        }
    }

    PlainText {
        id: note_text
        objectName: "metric_note"
        x: 18
        y: chart.y + chart.height + 10
        width: metric_card.width - 36
        height: Typography.line_height(font)
        text: metric_card.field("note")
        font.pixelSize: 11
        color: UiTheme.text_muted
        elide: Text.ElideRight
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
