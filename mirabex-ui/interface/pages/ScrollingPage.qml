import QtQuick
import Mirabex.Globals
import Mirabex.Widgets

// The frame of a page that scrolls vertically: the page area, a scroll view as wide as the page
// (nothing ever scrolls sideways) and, inside it, the page's blocks, each placed by the page at
// x 30 and `inner_width` wide. The content is as tall as the page's own allowance or the window,
// and taller when the blocks measure more, so that the last block can always be scrolled into
// view whatever the fonts and the wrapping make of the texts.
Item {
    id: frame

    // The page's entry in nav_items and page_sections.
    property int page_number: -1
    // The height the page allows for its content, from its row counts.
    property real allowance: 0
    // The bottom edge of the page's last block.
    property real content_bottom: 0

    default property alias blocks: content.data
    readonly property alias scroll_view: scroll

    // The main window's height: the page area and the 30 px footer under it.
    readonly property real window_height: MainWindow.page_area_height + 30
    readonly property real inner_width: Math.max(0, width - 60)

    // The page's navigation label; a missing row reads as empty.
    readonly property string title: {
        void MainWindow.nav_items.revision
        const row = MainWindow.nav_items.get(page_number)
        return row.label === undefined ? "" : row.label
    }
    // The page's section: its rows (a model, or null) and its note; a missing entry has neither.
    readonly property var section: {
        void MainWindow.page_sections.revision
        return MainWindow.page_sections.get(page_number)
    }
    readonly property var section_rows: section.rows === undefined ? null : section.rows
    readonly property string section_note: section.note === undefined ? "" : section.note
    readonly property int section_row_count: section_rows ? section_rows.count : 0

    width: MainWindow.page_area_width
    height: MainWindow.page_area_height

    PageScrollView {
        id: scroll
        anchors.fill: parent
        contentWidth: frame.width
        contentHeight: Math.max(frame.window_height, frame.allowance, Math.ceil(frame.content_bottom) + 30)

        Item {
            id: content
            width: scroll.contentWidth
            height: scroll.contentHeight
        }
    }
}
