import QtQuick
import Mirabex.Globals
import Mirabex.Widgets

// Page 6: the keyboard backlight card, then the Plug and Play devices with those in error, in
// one scrolling column. It shows what the window publishes and raises the window's two
// backlight callbacks; it reads the backlight itself through nothing else.
Item {
    id: page
    objectName: "devices_page"
    width: MainWindow.page_area_width
    height: MainWindow.page_area_height

    readonly property string title: {
        void MainWindow.nav_items.revision
        const row = MainWindow.nav_items.get(6)
        return row.label === undefined ? "" : row.label
    }
    // The devices section; a section that does not exist reads as no rows and no note.
    readonly property var section: {
        void MainWindow.page_sections.revision
        return MainWindow.page_sections.get(6)
    }
    readonly property var section_rows: section.rows === undefined ? null : section.rows
    readonly property string note: section.note === undefined ? "" : section.note
    readonly property int row_count: section_rows ? section_rows.count : 0

    PageScrollView {
        id: scroll
        objectName: "devices_scroll"
        anchors.fill: parent
        // As wide as the page, so nothing scrolls sideways. At least as tall as the window, with
        // an allowance for the device rows, and as tall as the column measures when a long list,
        // a wrapped status or a large font needs more.
        contentWidth: page.width
        contentHeight: Math.max(page.height + 30, 700 + 50 * page.row_count, 30 + column.height + 30)

        Item {
            width: scroll.contentWidth
            height: scroll.contentHeight

            Column {
                id: column
                objectName: "devices_column"
                x: 30
                y: 30
                width: page.width - 60
                spacing: 16

                PageHeader {
                    objectName: "devices_header"
                    width: column.width
                    height: implicitHeight
                    kicker: UiTextsGlobal.hardware_kicker
                    title: page.title
                    subtitle: UiTextsGlobal.devices_subtitle
                }

                BacklightPanel {
                    objectName: "backlight_panel"
                    width: column.width
                    height: implicitHeight
                    title: UiTextsGlobal.backlight_title
                    subtitle: UiTextsGlobal.backlight_subtitle
                    available: MainWindow.backlight_available
                    status: MainWindow.backlight_status
                    level: MainWindow.backlight_level
                    level_text: MainWindow.backlight_level_text
                    source_label: UiTextsGlobal.interface_label
                    source: MainWindow.backlight_source
                    note: UiTextsGlobal.backlight_note
                    action_text: MainWindow.backlight_action_text
                    refresh_text: UiTextsGlobal.refresh_label
                    onLevel_clicked: MainWindow.backlight_level_requested()
                    onRefresh_clicked: MainWindow.backlight_refresh()
                }

                SectionLabel {
                    objectName: "devices_section_label"
                    width: column.width
                    text: UiTextsGlobal.pnp_kicker
                }

                Rectangle {
                    id: devices_card
                    objectName: "devices_card"
                    width: column.width
                    height: device_rows.height + 12
                    color: UiTheme.surface
                    border.width: 1
                    border.color: UiTheme.border
                    radius: 12

                    Column {
                        id: device_rows
                        y: 6
                        width: devices_card.width

                        Repeater {
                            model: page.section_rows
                            DevicesPnpRow {
                                page_width: page.width
                            }
                        }
                    }
                }

                // Keeps its place while empty, as the list above it ends the same way either way.
                WrappedText {
                    objectName: "devices_note"
                    width: column.width
                    given: page.note
                    font.pixelSize: 12
                    color: UiTheme.text_muted
                    Accessible.ignored: text === ""
                }
            }
        }
    }
}
