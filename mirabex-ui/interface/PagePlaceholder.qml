import QtQuick
import Mirabex.Globals
import Mirabex.Widgets

// Stands in for a page until it is built: its title only.
Item {
    id: page
    property string title
    width: MainWindow.page_area_width
    height: MainWindow.page_area_height

    PlainText {
        x: 28
        y: 24
        width: parent.width - 56
        text: page.title
        color: UiTheme.text_strong
        font.pixelSize: 24
        font.weight: Font.Bold
        elide: Text.ElideRight
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
