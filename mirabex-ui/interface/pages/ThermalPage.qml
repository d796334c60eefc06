import QtQuick
import Mirabex.Globals
import Mirabex.Widgets

// Page 4: whether the processor is being slowed down (the verdict, what was measured, the
// probable cause and the rule), the eight-hour temperature and frequency charts with the CSV
// export and the reset, and the temperature readings of section 4 with their note. The two
// buttons only raise the window's callbacks: the core decides, and answers in thermal_status.
ScrollingPage {
    id: page
    objectName: "thermal_page"
    page_number: 4
    allowance: 860 + 50 * section_row_count
    content_bottom: readings_note.y + readings_note.height

    readonly property real line_width: inner_width - 40
    // 0 green, 1 (a sustained slowdown) salmon, anything else amber.
    readonly property color verdict_color: {
        const level = Number(MainWindow.throttle_verdict_level)
        if (Math.abs(level) < 0.000001) return UiTheme.good
        if (Math.abs(level - 1) < 0.000001) return UiTheme.critical
        return UiTheme.warning
    }

    component ThermalMetricRow: MetricCard {
        objectName: "chart_card"
        required property var model
        required property int index

        card: model
    }

    component ThermalReadingRow: InfoRowTree {
        objectName: "reading_row"
        width: page.inner_width - 36
    }

    // A plain rounded button: its label, and a click raises `clicked`; no look of its own for
    // hover, press or focus. Assistive technologies see one push button named by its label,
    // whose press action is a click, as with the standard buttons elsewhere.
    component HistoryButton: Rectangle {
        id: button
        property alias label: label_text.text
        signal clicked()

        height: 36
        color: UiTheme.surface
        border.width: 1
        border.color: UiTheme.border
        radius: 8

        Accessible.role: Accessible.Button
        Accessible.name: label
        // What Qt calls on a button-role item for the press action when it has no handler of
        // its own; a handler would list the action twice.
        function accessiblePressAction() { button.clicked() }

        PlainText {
            id: label_text
            objectName: button.objectName + "_label"
            anchors.fill: parent
            font.pixelSize: 12
            font.weight: Font.Bold
            color: UiTheme.text
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            wrapMode: Text.NoWrap
            // Told through the button itself.
            Accessible.ignored: true
        }
        MouseArea {
            anchors.fill: parent
            onClicked: button.clicked()
        }
    }

    PageHeader {
        id: header
        objectName: "thermal_header"
        x: 30
        y: 30
        width: page.inner_width
        height: implicitHeight
        kicker: UiTextsGlobal.product_name
        title: page.title
        subtitle: UiTextsGlobal.read_values_subtitle
    }

    Rectangle {
        id: verdict_card
        objectName: "verdict_card"
        x: 30
        y: header.y + header.height + 16
        width: page.inner_width
        height: 20 + verdict_lines.height + 20
        color: UiTheme.surface
        border.width: 1
        border.color: UiTheme.border
        radius: 12

        // The cause keeps its line while it is empty, so the rule never moves.
        Column {
            id: verdict_lines
            x: 20
            y: 20
            width: page.line_width
            spacing: 8

            PlainText {
                objectName: "throttle_title"
                width: page.line_width
                height: Math.ceil(implicitHeight)
                text: MainWindow.throttle_title
                font.pixelSize: 12
                font.weight: Font.DemiBold
                color: UiTheme.text_strong
                wrapMode: Text.NoWrap
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }

            Item {
                id: verdict_row
                width: page.line_width
                height: Math.ceil(Math.max(bullet.implicitHeight, verdict.implicitHeight))

                PlainText {
                    id: bullet
                    objectName: "throttle_bullet"
                    width: Math.ceil(implicitWidth)
                    height: verdict_row.height
                    text: "●"
                    font.pixelSize: 11
                    color: page.verdict_color
                    verticalAlignment: Text.AlignVCenter
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                PlainText {
                    id: verdict
                    objectName: "throttle_verdict"
                    x: bullet.width + 8
                    width: Math.ceil(implicitWidth)
                    height: verdict_row.height
                    text: MainWindow.throttle_verdict
                    font.pixelSize: 15
                    font.weight: Font.DemiBold
                    color: page.verdict_color
                    verticalAlignment: Text.AlignVCenter
                    wrapMode: Text.NoWrap
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }

            WrappedText {
                objectName: "throttle_detail"
                width: page.line_width
                height: Math.ceil(implicitHeight)
                given: MainWindow.throttle_detail
                keeps_units: true
                font.pixelSize: 12
                color: UiTheme.text
            }
            WrappedText {
                objectName: "throttle_cause"
                width: page.line_width
                height: Math.ceil(implicitHeight)
                opacity: text !== "" ? 1 : 0
                given: MainWindow.throttle_cause
                keeps_units: true
                font.pixelSize: 12
                color: UiTheme.text
                Accessible.ignored: text === ""
            }
            WrappedText {
                objectName: "throttle_rule"
                width: page.line_width
                height: Math.ceil(implicitHeight)
                given: MainWindow.throttle_rule_text
                keeps_units: true
                font.pixelSize: 10
                color: UiTheme.text_muted
            }
        }
    }

    // Always 230 px high, the cards sharing the width; empty after a reset until the next chart.
    Item {
        id: chart_row
        objectName: "chart_row"
        x: 30
        y: verdict_card.y + verdict_card.height + 16
        width: page.inner_width
        height: 230

        readonly property int count: chart_repeater.count
        readonly property real card_width: count === 0 ? 0 : (width - (count - 1) * 12) / count

        Repeater {
            id: chart_repeater
            objectName: "chart_cards"
            model: MainWindow.thermal_chart
            ThermalMetricRow {
                x: index * (chart_row.card_width + 12)
                width: chart_row.card_width
                height: 230
            }
        }
    }

    Item {
        id: history_row
        objectName: "history_row"
        x: 30
        y: chart_row.y + chart_row.height + 16
        width: page.inner_width
        height: 36

        // The outcome of the last export or reset, else what the charts show.
        PlainText {
            objectName: "history_note"
            width: Math.max(0, history_row.width - 12 - 180 - 12 - 140)
            height: 36
            text: MainWindow.thermal_status !== "" ? MainWindow.thermal_status : MainWindow.thermal_note
            font.pixelSize: 12
            color: UiTheme.text_muted
            verticalAlignment: Text.AlignVCenter
            wrapMode: Text.NoWrap
            elide: Text.ElideRight
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        HistoryButton {
            objectName: "export_csv_button"
            x: history_row.width - 140 - 12 - 180
            width: 180
            label: MainWindow.export_csv_label
            onClicked: MainWindow.export_thermal_csv()
        }
        HistoryButton {
            objectName: "reset_history_button"
            x: history_row.width - 140
            width: 140
            label: MainWindow.thermal_reset_label
            onClicked: MainWindow.reset_thermal_history()
        }
    }

    Rectangle {
        id: readings_card
        objectName: "readings_card"
        x: 30
        y: history_row.y + history_row.height + 16
        width: page.inner_width
        height: reading_rows.height + 12
        color: UiTheme.surface
        border.width: 1
        border.color: UiTheme.border
        radius: 12

        Column {
            id: reading_rows
            y: 6
            width: readings_card.width

            Repeater {
                objectName: "reading_rows"
                model: page.section_rows
                ThermalReadingRow {}
            }
        }
    }

    // Hidden while empty, its place kept.
    WrappedText {
        id: readings_note
        objectName: "readings_note"
        x: 30
        y: readings_card.y + readings_card.height + 16
        width: page.inner_width
        height: Math.ceil(implicitHeight)
        visible: text !== ""
        given: page.section_note
        font.pixelSize: 12
        color: UiTheme.text_muted
        Accessible.ignored: !visible
    }
}
