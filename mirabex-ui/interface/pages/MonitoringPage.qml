import QtQuick
import Mirabex.Globals
import Mirabex.Widgets

// Page 2: the health alerts, then the live curves two by two, then how the curves are sampled.
// The alert rows and the curve cards follow their models in place: a republished row updates
// its delegate, and only a changed curve text is drawn again.
ScrollingPage {
    id: page
    objectName: "monitoring_page"
    page_number: 2
    allowance: 820
    content_bottom: curves_note.y + curves_note.height

    readonly property real card_width: (inner_width - 14) / 2

    // One health alert: its label and status in the colour of its level, the detail under them.
    component MonitoringAlertRow: BulletRow {
        objectName: "alert_row"
        required property var model
        required property int index

        label: model.label
        detail: model.detail
        status: model.status
        level: model.level
    }

    // One live curve. The card reads its row's fields one by one, so a republished row redraws
    // only what changed in it.
    component MonitoringMetricRow: MetricCard {
        objectName: "curve_card"
        required property var model
        required property int index

        card: model
        height: Math.max(200, implicitHeight)
    }

    PageHeader {
        id: header
        objectName: "monitoring_header"
        x: 30
        y: 30
        width: page.inner_width
        height: implicitHeight
        kicker: "MONITORING"
        title: page.title
        subtitle: UiTextsGlobal.load_subtitle
    }

    Rectangle {
        id: alerts_card
        objectName: "alerts_card"
        x: 30
        y: header.y + header.height + 16
        width: page.inner_width
        height: 20 + alert_stack.height + 20
        color: UiTheme.surface
        border.width: 1
        border.color: UiTheme.border
        radius: 12

        Column {
            id: alert_stack
            x: 20
            y: 20
            width: alerts_card.width - 40
            spacing: 10

            PlainText {
                objectName: "alerts_heading"
                width: alert_stack.width
                height: Math.ceil(implicitHeight)
                text: MainWindow.health_alerts_title
                font.pixelSize: 12
                font.weight: Font.DemiBold
                color: UiTheme.text_strong
                wrapMode: Text.NoWrap
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }

            Repeater {
                objectName: "alert_rows"
                model: MainWindow.health_alerts
                MonitoringAlertRow {
                    width: alert_stack.width
                }
            }
        }
    }

    // Model row i in column i mod 2 of grid row i div 2; a grid row is at least 200 px high.
    Grid {
        id: curve_grid
        objectName: "curve_grid"
        x: 30
        y: alerts_card.y + alerts_card.height + 16
        width: page.inner_width
        columns: 2
        spacing: 14

        Repeater {
            objectName: "curve_cards"
            model: MainWindow.metric_curves
            MonitoringMetricRow {
                width: page.card_width
            }
        }
    }

    WrappedText {
        id: curves_note
        objectName: "curves_note"
        x: 30
        y: curve_grid.y + curve_grid.height + 16
        width: page.inner_width
        height: Math.ceil(implicitHeight)
        given: UiTextsGlobal.curves_note
        font.pixelSize: 11
        color: UiTheme.text_muted
    }
}
