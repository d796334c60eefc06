import QtQuick
import Mirabex.Globals
import Mirabex.Widgets

// Page 3: the average and the busiest core's load, one card per logical processor (or a notice
// where the machine exposes no per-core counters), and the processor details of section 3.
// The per-core cards follow core_rows in place every second; the grid has four columns, fewer
// when there are fewer cards or when the cards' texts need more room than four columns leave.
ScrollingPage {
    id: page
    objectName: "performance_page"
    page_number: 3
    allowance: 300 + Math.ceil(Math.max(0, MainWindow.logical_core_count) / 4) * 122 + section_row_count * 50
    content_bottom: section_note.y + section_note.height

    readonly property real tile_width: (inner_width - 12) / 2
    readonly property string core_note: MainWindow.logical_core_count + " " + UiTextsGlobal.logical_cores_label

    component PerformanceCoreRow: CoreRowBody {
        objectName: "core_card"
        required property int index
        required curve
        required frequency
        required label
        required load
        required latest
    }

    component PerformanceNoCoreCountersBlock: Rectangle {
        width: page.inner_width
        height: 18 + notice_text.height + 18
        color: UiTheme.surface
        border.width: 1
        border.color: UiTheme.border
        radius: 10

        WrappedText {
            id: notice_text
            objectName: "no_core_counters_text"
            x: 18
            y: 18
            width: parent.width - 36
            height: Math.ceil(implicitHeight)
            given: UiTextsGlobal.per_core_unavailable_text
            font.pixelSize: 12
            color: UiTheme.text_muted
        }
    }

    component PerformanceDetailRow: InfoRowTree {
        objectName: "detail_row"
        width: page.inner_width - 36
    }

    PageHeader {
        id: header
        objectName: "performance_header"
        x: 30
        y: 30
        width: page.inner_width
        height: implicitHeight
        kicker: "PERFORMANCE"
        title: page.title
        subtitle: UiTextsGlobal.performance_subtitle
    }

    Item {
        id: tile_row
        objectName: "performance_tiles"
        x: 30
        y: header.y + header.height + 16
        width: page.inner_width
        height: Math.max(average_tile.implicitHeight, busiest_tile.implicitHeight)

        StatTile {
            id: average_tile
            objectName: "average_load_tile"
            width: page.tile_width
            height: tile_row.height
            accent: UiTheme.critical
            caption: UiTextsGlobal.average_load_label
            value: MainWindow.average_load_text
            note: page.core_note
        }
        StatTile {
            id: busiest_tile
            objectName: "busiest_core_tile"
            x: page.tile_width + 12
            width: page.tile_width
            height: tile_row.height
            accent: UiTheme.warning
            caption: UiTextsGlobal.busiest_core_label
            value: MainWindow.busiest_core_text
            note: page.core_note
        }
    }

    SectionLabel {
        id: per_core_heading
        objectName: "per_core_heading"
        x: 30
        y: tile_row.y + tile_row.height + 16
        width: page.inner_width
        text: UiTextsGlobal.per_core_kicker
    }

    // Only while there is no per-core row; absent, it takes no room in the column.
    Loader {
        id: no_counters
        objectName: "no_core_counters"
        x: 30
        y: per_core_heading.y + per_core_heading.height + 16
        width: page.inner_width
        active: MainWindow.core_rows.count === 0
        visible: active
        sourceComponent: Component { PerformanceNoCoreCountersBlock {} }
    }

    Item {
        id: core_grid
        objectName: "core_grid"
        x: 30
        y: (no_counters.active ? no_counters.y + no_counters.height : per_core_heading.y + per_core_heading.height) + 16
        width: page.inner_width
        height: grid_rows === 0 ? 0 : grid_rows * 112 + (grid_rows - 1) * 10

        readonly property int count: core_repeater.count
        // The widest that any card's texts need.
        property real widest_card: 0
        readonly property int columns: count === 0 ? 1
            : Math.max(1, Math.min(4, count, Math.floor((width + 10) / (widest_card + 10))))
        readonly property real card_width: (width - (columns - 1) * 10) / columns
        readonly property int grid_rows: Math.ceil(count / columns)

        function measure() {
            let widest = 0
            for (let i = 0; i < core_repeater.count; ++i) {
                const card = core_repeater.itemAt(i)
                if (card) widest = Math.max(widest, card.min_width)
            }
            widest_card = widest
        }

        Repeater {
            id: core_repeater
            objectName: "core_cards"
            model: MainWindow.core_rows
            onItemAdded: (index, item) => core_grid.widest_card = Math.max(core_grid.widest_card, item.min_width)
            onItemRemoved: Qt.callLater(core_grid.measure)

            PerformanceCoreRow {
                x: (index % core_grid.columns) * (core_grid.card_width + 10)
                y: Math.floor(index / core_grid.columns) * 122
                width: core_grid.card_width
                // A load text that grows can only widen the grid's need; one that shrinks may
                // narrow it, which a full pass after this round of updates finds out.
                onMin_widthChanged: {
                    if (min_width > core_grid.widest_card) core_grid.widest_card = min_width
                    else Qt.callLater(core_grid.measure)
                }
            }
        }
    }

    SectionLabel {
        id: details_heading
        objectName: "details_heading"
        x: 30
        y: core_grid.y + core_grid.height + 16
        width: page.inner_width
        text: UiTextsGlobal.details_kicker
    }

    Rectangle {
        id: details_card
        objectName: "details_card"
        x: 30
        y: details_heading.y + details_heading.height + 16
        width: page.inner_width
        height: detail_rows.height + 12
        color: UiTheme.surface
        border.width: 1
        border.color: UiTheme.border
        radius: 12

        Column {
            id: detail_rows
            y: 6
            width: details_card.width

            Repeater {
                objectName: "detail_rows"
                model: page.section_rows
                PerformanceDetailRow {}
            }
        }
    }

    // Hidden while empty, its place kept.
    WrappedText {
        id: section_note
        objectName: "performance_note"
        x: 30
        y: details_card.y + details_card.height + 16
        width: page.inner_width
        height: Math.ceil(implicitHeight)
        visible: text !== ""
        given: page.section_note
        font.pixelSize: 11
        color: UiTheme.text_muted
        Accessible.ignored: !visible
    }
}
