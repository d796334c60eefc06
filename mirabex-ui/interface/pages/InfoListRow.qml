import QtQuick
import Mirabex.Widgets

// A row of the information list page's card: the page's width less its 30 px margins and the
// card's 18 px insets on both sides, whatever the scroll bar covers.
InfoRowTree {
    property real page_width
    width: page_width - 96
}
