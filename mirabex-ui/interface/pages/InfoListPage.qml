import QtQuick
import Mirabex.Globals
import Mirabex.Widgets

// Pages 1, 7 and 8 (BIOS, Profiles, Stability): one instance serves all three and follows
// page_index. The title is the navigation label of the selected page, the rows and the note
// are its section: a header, a card of rows and the note under it, scrolling vertically.
Item {
    id: page
    objectName: "info_list_page"
    width: MainWindow.page_area_width
    height: MainWindow.page_area_height

    // A row that does not exist reads as empty: no title, no note, no rows.
    readonly property string title: {
        void MainWindow.nav_items.revision
        const row = MainWindow.nav_items.get(MainWindow.page_index)
        return row.label === undefined ? "" : row.label
    }
    readonly property var section: {
        void MainWindow.page_sections.revision
        return MainWindow.page_sections.get(MainWindow.page_index)
    }
    readonly property var section_rows: section.rows === undefined ? null : section.rows
    readonly property string note: section.note === undefined ? "" : section.note
    readonly property int row_count: section_rows ? section_rows.count : 0

    PageScrollView {
        id: scroll
        objectName: "info_list_scroll"
        anchors.fill: parent
        // The page's width, so nothing scrolls sideways; the estimate from the row count, or
        // what the content measures when a long note or tall rows need more.
        contentWidth: page.width
        contentHeight: Math.max(page.height, 260 + 50 * page.row_count, 30 + column.height + 30)

        Item {
            width: scroll.contentWidth
            height: scroll.contentHeight

            Column {
                id: column
                x: 30
                y: 30
                width: Math.max(0, page.width - 60)
                spacing: 16

                PageHeader {
                    objectName: "info_list_header"
                    width: column.width
                    height: implicitHeight
                    kicker: UiTextsGlobal.product_name
                    title: page.title
                    subtitle: UiTextsGlobal.read_values_subtitle
                }

                Rectangle {
                    id: rows_card
                    objectName: "info_list_card"
                    width: column.width
                    height: rows.height + 12
                    color: UiTheme.surface
                    border.width: 1
                    border.color: UiTheme.border
                    radius: 12

                    Column {
                        id: rows
                        y: 6
                        width: rows_card.width

                        Repeater {
                            model: page.section_rows
                            InfoListRow {
                                page_width: page.width
                            }
                        }
                    }
                }

                WrappedText {
                    objectName: "info_list_note"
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
