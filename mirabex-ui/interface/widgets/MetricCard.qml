import QtQuick
import QtQuick.Layouts
import QtQuick.Shapes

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

    readonly property real heading_height: Math.max(caption_text.height + 3 + line_text.height, value_text.height)
    readonly property real chart_height: Math.max(54, height - 36 - 20 - heading_height - note_text.height)

    implicitWidth: 36 + Math.max(caption_text.implicitWidth + value_text.implicitWidth, note_text.implicitWidth)
    implicitHeight: 36 + 20 + heading_height + 54 + note_text.height
    Layout.minimumHeight: implicitHeight

    color: UiTheme.surface
    border.width: 1
    border.color: UiTheme.border
    radius: 12

    // Whether a text is SVG path data that Qt draws in full: commands with whole groups of
    // arguments, starting with a move. Qt's reader draws the part before a fault, so anything
    // else draws no curve at all. One pass over the characters: the text is rechecked with
    // every new reading of every card.
    function is_path_data(text) {
        const arity = { M: 2, L: 2, T: 2, H: 1, V: 1, C: 6, S: 4, Q: 4, A: 7, Z: 0 }
        let group = -1  // arguments per group of the current command; -1 before the first
        let count = 0
        let i = 0
        const n = text.length
        while (i < n) {
            const c = text.charCodeAt(i)
            if (c === 32 || c === 44 || (c >= 9 && c <= 13)) {  // white space, comma
                ++i
            } else if ((c >= 65 && c <= 90) || (c >= 97 && c <= 122)) {
                const next = arity[String.fromCharCode(c & ~32)]
                if (next === undefined || (group < 0 && (c & ~32) !== 77)) return false
                if (group > 0 ? count === 0 || count % group !== 0 : group === 0 && count !== 0) return false
                group = next
                count = 0
                ++i
            } else {
                // A number: sign, digits with at most one point, optional exponent.
                if (group < 0) return false
                if (c === 43 || c === 45) ++i
                let digits = 0
                let point = false
                while (i < n) {
                    const d = text.charCodeAt(i)
                    if (d >= 48 && d <= 57) { ++digits; ++i }
                    else if (d === 46 && !point) { point = true; ++i }
                    else break
                }
                if (digits === 0) return false
                if (i < n && (text.charCodeAt(i) | 32) === 101) {  // e or E
                    ++i
                    if (i < n && (text.charCodeAt(i) === 43 || text.charCodeAt(i) === 45)) ++i
                    let exponent = 0
                    while (i < n && text.charCodeAt(i) >= 48 && text.charCodeAt(i) <= 57) { ++exponent; ++i }
                    if (exponent === 0) return false
                }
                ++count
            }
        }
        if (group < 0) return false
        return group > 0 ? count > 0 && count % group === 0 : count === 0
    }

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
            width: Math.max(0, heading.width - value_text.width)
            height: Math.ceil(implicitHeight)
            text: metric_card.field("caption")
            font.pixelSize: 10
            font.weight: Font.Bold
            font.letterSpacing: 2
            color: UiTheme.text_muted
            wrapMode: Text.NoWrap
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }

        PlainText {
            id: line_text
            objectName: "metric_line"
            y: caption_text.height + heading.spare + 3
            width: caption_text.width
            height: Math.ceil(implicitHeight)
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
            height: Math.ceil(implicitHeight)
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

        // The 1000 x 100 box stretched over the chart, less half the stroke on every side; the
        // stroke stays 2 px wide whatever the stretch.
        Shape {
            id: curve_shape
            objectName: "metric_curve"
            x: 1
            y: 1
            width: Math.max(0, chart.width - 2)
            height: Math.max(0, chart.height - 2)
            antialiasing: true
            readonly property bool drawn: metric_card.is_path_data(metric_card.curve)
            visible: drawn

            ShapePath {
                strokeColor: metric_card.curve_color
                strokeWidth: 2
                fillColor: "transparent"
                joinStyle: ShapePath.RoundJoin
                scale: Qt.size(curve_shape.width / 1000, curve_shape.height / 100)
                PathSvg { path: curve_shape.drawn ? metric_card.curve : "" }
            }
        }
    }

    PlainText {
        id: note_text
        objectName: "metric_note"
        x: 18
        y: chart.y + chart.height + 10
        width: metric_card.width - 36
        height: Math.ceil(implicitHeight)
        text: metric_card.field("note")
        font.pixelSize: 11
        color: UiTheme.text_muted
        elide: Text.ElideRight
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
