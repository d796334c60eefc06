import QtQuick
import QtQuick.Layouts
import Mirabex.Globals
import Mirabex.Widgets

// Page 11: the live cards, the compatibility matrix with "reset everything", the hardware
// details with their copy to the clipboard, and the undervolt card. Everything shown is a
// property or a model of the window; the buttons only raise the window's callbacks, and the
// results come back as the status texts beside them.
Item {
    id: page
    objectName: "diagnostics_page"
    width: MainWindow.page_area_width
    height: MainWindow.page_area_height

    // Every width is counted from the window's own width, so a resize re-wraps every text.
    readonly property real window_width: MainWindow.page_area_width + 236
    readonly property real window_height: MainWindow.page_area_height + 30
    readonly property real column_width: window_width - 296
    readonly property real card_inner_width: window_width - 336

    readonly property string title: {
        void MainWindow.nav_items.revision
        const label = MainWindow.nav_items.get(11).label
        return label === undefined ? "" : label
    }
    // The hardware rows of section 11, or none when there is no such section.
    readonly property var detail_rows: {
        void MainWindow.page_sections.revision
        const rows = MainWindow.page_sections.get(11).rows
        return rows === undefined ? null : rows
    }
    readonly property int detail_count: detail_rows ? detail_rows.count : 0

    PageScrollView {
        id: scroll
        objectName: "diagnostics_scroll"
        anchors.fill: parent
        contentWidth: page.window_width - 236
        // An estimate from the number of hardware rows, and what the blocks measure when they
        // need more: long reasons, a long warning or many rows outgrow the estimate.
        contentHeight: Math.max(page.window_height, 1500 + 50 * page.detail_count, column.implicitHeight + 60)

        Item {
            objectName: "diagnostics_content"
            width: scroll.contentWidth
            height: scroll.contentHeight

            ColumnLayout {
                id: column
                objectName: "diagnostics_column"
                x: 30
                y: 30
                width: page.column_width
                spacing: 16

                PageHeader {
                    objectName: "diagnostics_header"
                    Layout.fillWidth: true
                    Layout.preferredHeight: implicitHeight
                    kicker: "DIAGNOSTICS"
                    title: page.title
                    subtitle: UiTextsGlobal.monitoring_subtitle
                }

                Loader {
                    objectName: "read_only_notice_slot"
                    active: MainWindow.read_only
                    // An absent notice leaves no cell and no gap.
                    visible: active
                    Layout.fillWidth: true
                    Layout.preferredHeight: item ? item.implicitHeight : 0
                    sourceComponent: Component { DiagnosticsReadOnlyNotice {} }
                }

                // Two columns, left to right then top to bottom; an odd last card stands alone
                // on the left. A grid row is as high as its taller card, never lower than
                // 200 px. Without cards the grid keeps its (empty) cell.
                Item {
                    id: metric_grid
                    objectName: "metric_grid"
                    Layout.fillWidth: true
                    Layout.preferredHeight: implicitHeight
                    implicitHeight: {
                        const last = card_at(metric_cards.count - 1)
                        return last ? last.y + last.height : 0
                    }
                    readonly property real card_width: (page.column_width - 14) / 2
                    // Moves whenever a card comes or goes, so that lookups of neighbours follow.
                    property int revision: 0

                    function card_at(i) {
                        void revision
                        return i >= 0 && i < metric_cards.count ? metric_cards.itemAt(i) : null
                    }

                    Repeater {
                        id: metric_cards
                        model: MainWindow.metric_curves
                        onItemAdded: metric_grid.revision++
                        onItemRemoved: metric_grid.revision++

                        DiagnosticsMetricRow {
                            readonly property Item above: metric_grid.card_at(index - 2)
                            readonly property Item beside: metric_grid.card_at(index ^ 1)
                            x: (index % 2) * (metric_grid.card_width + 14)
                            y: above ? above.y + above.height + 14 : 0
                            width: metric_grid.card_width
                            height: Math.max(wanted_height, beside ? beside.wanted_height : 0)
                        }
                    }
                }

                Rectangle {
                    id: compatibility_card
                    objectName: "compatibility_card"
                    Layout.fillWidth: true
                    Layout.preferredHeight: compatibility_column.implicitHeight + 40
                    color: UiTheme.surface
                    border.width: 1
                    border.color: UiTheme.border
                    radius: 12

                    ColumnLayout {
                        id: compatibility_column
                        x: 20
                        y: 20
                        width: page.card_inner_width
                        spacing: 12

                        PlainText {
                            objectName: "compatibility_title"
                            Layout.fillWidth: true
                            text: MainWindow.compatibility_title
                            font.pixelSize: 12
                            font.weight: Font.DemiBold
                            color: UiTheme.text_strong
                            wrapMode: Text.NoWrap
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                        }
                        WrappedText {
                            objectName: "compatibility_note"
                            Layout.fillWidth: true
                            width: page.card_inner_width
                            given: MainWindow.compatibility_note
                            font.pixelSize: 12
                            color: UiTheme.text_muted
                        }
                        Loader {
                            objectName: "detecting_notice_slot"
                            // Follows the number of rows, not their contents.
                            active: MainWindow.compatibility_rows.count === 0
                            visible: active
                            Layout.fillWidth: true
                            Layout.preferredHeight: item ? Math.ceil(item.implicitHeight) : 0
                            sourceComponent: Component { DiagnosticsDetectingNotice {} }
                        }
                        Repeater {
                            model: MainWindow.compatibility_rows
                            DiagnosticsMatrixRow {}
                        }
                        Rectangle {
                            objectName: "compatibility_separator"
                            Layout.fillWidth: true
                            Layout.preferredHeight: 1
                            color: UiTheme.border
                        }
                        RowLayout {
                            objectName: "reset_row"
                            Layout.fillWidth: true
                            spacing: 12

                            PushButton {
                                objectName: "reset_all_button"
                                text: MainWindow.reset_all_label
                                Layout.minimumWidth: 32
                                Layout.minimumHeight: 32
                                Layout.fillHeight: true
                                onClicked: MainWindow.reset_all()
                            }
                            WrappedText {
                                objectName: "reset_all_status"
                                // One line beside the button while it fits; a longer result
                                // wraps in the rest of the row instead of running off the card.
                                Layout.fillWidth: true
                                Layout.fillHeight: true
                                given: MainWindow.reset_all_status
                                font.pixelSize: 12
                                color: UiTheme.text_muted
                                verticalAlignment: Text.AlignVCenter
                            }
                        }
                        WrappedText {
                            objectName: "journal_note"
                            Layout.fillWidth: true
                            width: page.card_inner_width
                            given: MainWindow.journal_note
                            font.pixelSize: 10
                            color: UiTheme.text_muted
                        }
                    }
                }

                Rectangle {
                    id: detail_card
                    objectName: "detail_card"
                    Layout.fillWidth: true
                    Layout.preferredHeight: detail_column.height + 12
                    color: UiTheme.surface
                    border.width: 1
                    border.color: UiTheme.border
                    radius: 12

                    Column {
                        id: detail_column
                        y: 6
                        width: detail_card.width

                        Repeater {
                            model: page.detail_rows
                            DiagnosticsDetailRow {
                                width: page.window_width - 332
                            }
                        }
                    }
                }

                RowLayout {
                    objectName: "copy_row"
                    Layout.fillWidth: true
                    spacing: 10

                    PushButton {
                        objectName: "copy_diagnostics_button"
                        text: MainWindow.copy_diagnostics_label
                        Layout.minimumWidth: 32
                        Layout.minimumHeight: 32
                        Layout.fillHeight: true
                        onClicked: MainWindow.copy_diagnostics()
                    }
                    WrappedText {
                        objectName: "copy_diagnostics_status"
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        given: MainWindow.copy_diagnostics_status
                        font.pixelSize: 12
                        color: UiTheme.text_muted
                        verticalAlignment: Text.AlignVCenter
                    }
                }

                Rectangle {
                    id: undervolt_card
                    objectName: "undervolt_card"
                    Layout.fillWidth: true
                    Layout.preferredHeight: undervolt_column.implicitHeight + 40
                    color: UiTheme.surface
                    border.width: 1
                    border.color: UiTheme.border
                    radius: 12

                    ColumnLayout {
                        id: undervolt_column
                        x: 20
                        y: 20
                        width: page.card_inner_width
                        spacing: 14

                        PlainText {
                            objectName: "undervolt_title"
                            Layout.fillWidth: true
                            text: MainWindow.undervolt_title
                            font.pixelSize: 14
                            color: UiTheme.text_strong
                            wrapMode: Text.NoWrap
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                        }
                        // Writes disabled: the note. Enabled: the stepper, then Apply or, once
                        // asked, the confirmation in its place.
                        Loader {
                            objectName: "undervolt_note_slot"
                            active: !MainWindow.undervolt_write_enabled
                            visible: active
                            Layout.fillWidth: true
                            Layout.preferredHeight: item ? Math.ceil(item.implicitHeight) : 0
                            sourceComponent: Component { UndervoltReadOnlyNote {} }
                        }
                        Loader {
                            objectName: "undervolt_stepper_slot"
                            active: MainWindow.undervolt_write_enabled
                            visible: active
                            Layout.fillWidth: true
                            Layout.preferredHeight: item ? Math.max(32, item.implicitHeight) : 0
                            sourceComponent: Component { UndervoltStepper {} }
                        }
                        Loader {
                            objectName: "undervolt_apply_slot"
                            active: MainWindow.undervolt_write_enabled && !MainWindow.undervolt_confirm_visible
                            visible: active
                            Layout.fillWidth: true
                            // As wide as the card's inner width, or as the caption needs
                            // when that is more.
                            Layout.minimumWidth: item ? Math.max(32, item.implicitWidth) : 0
                            Layout.preferredHeight: item ? Math.max(32, item.implicitHeight) : 0
                            sourceComponent: Component { UndervoltApplyBlock {} }
                        }
                        Loader {
                            objectName: "undervolt_confirm_slot"
                            active: MainWindow.undervolt_write_enabled && MainWindow.undervolt_confirm_visible
                            visible: active
                            Layout.fillWidth: true
                            Layout.preferredHeight: item ? item.implicitHeight : 0
                            sourceComponent: Component { UndervoltConfirmBlock {} }
                        }
                        WrappedText {
                            objectName: "undervolt_status"
                            Layout.fillWidth: true
                            width: page.card_inner_width
                            given: MainWindow.undervolt_status
                            font.pixelSize: 12
                            color: UiTheme.text_muted
                        }
                    }
                }

                WrappedText {
                    objectName: "diagnostics_footnote"
                    Layout.fillWidth: true
                    width: page.column_width
                    given: UiTextsGlobal.not_available_note
                    font.pixelSize: 11
                    color: UiTheme.text_muted
                }
            }
        }
    }
}
