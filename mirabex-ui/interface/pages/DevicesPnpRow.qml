import QtQuick
import Mirabex.Widgets

// A row of the Devices page's list of Plug and Play devices: the page's width less its 30 px
// margins and the card's 18 px insets on both sides.
InfoRowTree {
    objectName: "devices_row"
    property real page_width
    width: page_width - 96
}
