import QtQuick
import Mirabex.Globals
import Mirabex.Widgets

// Page 5: whether the battery is charging, the power drawn and the charge left with the
// estimated time, the power curve, a charge gauge, and the battery's health rows of section 5.
ScrollingPage {
    id: page
    objectName: "battery_page"
    page_number: 5
    allowance: 50 * section_row_count + 620
    content_bottom: health_card.y + health_card.height

    readonly property real tile_width: (inner_width - 12) / 2
    // Grows from the middle of the track; a percentage beyond 100 fills the track, no more.
    readonly property real gauge_fill_width:
        Math.min(inner_width, Math.max(0, inner_width * MainWindow.battery_percent / 100))

    component BatteryHealthRow: InfoRowTree {
        objectName: "health_row"
        width: page.inner_width - 36
    }

    // The header takes what the badge leaves; the badge keeps its width while it is hidden.
    Item {
        id: header_row
        objectName: "battery_header_row"
        x: 30
        y: 30
        width: page.inner_width
        height: Math.max(header.implicitHeight, 30)

        PageHeader {
            id: header
            objectName: "battery_header"
            width: header_row.width - badge.width
            height: header_row.height
            kicker: UiTextsGlobal.energy_kicker
            title: page.title
            subtitle: UiTextsGlobal.battery_subtitle
        }

        Rectangle {
            id: badge
            objectName: "charging_badge"
            x: header_row.width - width
            width: Math.ceil(badge_text.implicitWidth) + 24
            height: 30
            visible: MainWindow.power_status_known
            color: UiTheme.surface_selected
            radius: 8

            PlainText {
                id: badge_text
                objectName: "charging_badge_text"
                x: 12
                width: badge.width - 24
                height: 30
                text: MainWindow.battery_charging ? UiTextsGlobal.charging_text : UiTextsGlobal.on_battery_text
                font.pixelSize: 10
                font.weight: Font.Bold
                font.letterSpacing: 1
                color: UiTheme.text
                verticalAlignment: Text.AlignVCenter
                wrapMode: Text.NoWrap
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                Accessible.ignored: !badge.visible
            }
        }
    }

    Item {
        id: tile_row
        objectName: "battery_tiles"
        x: 30
        y: header_row.y + header_row.height + 16
        width: page.inner_width
        height: Math.max(power_tile.implicitHeight, charge_tile.implicitHeight)

        StatTile {
            id: power_tile
            objectName: "power_tile"
            width: page.tile_width
            height: tile_row.height
            accent: UiTheme.warning
            caption: UiTextsGlobal.instant_power_label
            value: MainWindow.power_source_text
            note: MainWindow.power_status_known ? UiTextsGlobal.battery_state_source : UiTextsGlobal.not_available_text
        }
        StatTile {
            id: charge_tile
            objectName: "charge_tile"
            x: page.tile_width + 12
            width: page.tile_width
            height: tile_row.height
            accent: UiTheme.good
            caption: UiTextsGlobal.charge_level_label
            value: MainWindow.battery_percent_text
            note: MainWindow.power_status_known ? MainWindow.power_rate_text : UiTextsGlobal.not_available_text
        }
    }

    MetricCard {
        id: power_card
        objectName: "power_card"
        x: 30
        y: tile_row.y + tile_row.height + 16
        width: page.inner_width
        height: Math.max(210, implicitHeight)
        card: MainWindow.power_card
    }

    // Hidden at 0 %, its 8 px row kept.
    Rectangle {
        id: gauge
        objectName: "charge_gauge"
        x: 30
        y: power_card.y + power_card.height + 16
        width: page.inner_width
        height: 8
        visible: MainWindow.battery_percent > 0
        color: UiTheme.surface_selected
        radius: 4

        Rectangle {
            objectName: "charge_gauge_fill"
            x: (gauge.width - width) / 2
            width: page.gauge_fill_width
            height: 8
            color: UiTheme.good
            radius: 4
        }
    }

    WrappedText {
        id: power_note
        objectName: "battery_power_note"
        x: 30
        y: gauge.y + gauge.height + 16
        width: page.inner_width
        height: Math.ceil(implicitHeight)
        given: UiTextsGlobal.battery_power_note
        font.pixelSize: 11
        color: UiTheme.text_muted
    }

    SectionLabel {
        id: health_caption
        objectName: "health_caption"
        x: 30
        y: power_note.y + power_note.height + 16
        width: page.inner_width
        text: UiTextsGlobal.health_kicker
    }

    Rectangle {
        id: health_card
        objectName: "health_card"
        x: 30
        y: health_caption.y + health_caption.height + 16
        width: page.inner_width
        height: health_rows.height + 12
        color: UiTheme.surface
        border.width: 1
        border.color: UiTheme.border
        radius: 12

        Column {
            id: health_rows
            y: 6
            width: health_card.width

            Repeater {
                objectName: "health_rows"
                model: page.section_rows
                BatteryHealthRow {}
            }
        }
    }
}
