import QtQuick
import Mirabex.Globals
import Mirabex.Widgets

// One key of the keyboard picture: a rounded cap with its caption centred at its natural size.
// Every key takes the same look from the backlight state, so the whole keyboard lights up
// together. The row gives the key its x and width; the key tells the row, through
// preferred_width, what its caption needs.
Rectangle {
    id: key

    property string label
    property real units: 1

    readonly property real preferred_width: caption.width

    // Availability first: a stale level of an unavailable backlight lights nothing.
    readonly property string look: !BacklightState.available ? "unavailable"
                                   : BacklightState.at_maximum ? "maximum"
                                   : BacklightState.level > 0 ? "lit" : "off"

    height: 25
    radius: 5
    border.width: 1
    color: look === "maximum" ? "#ffb020" : look === "lit" ? "#3a2c14" : UiTheme.surface_selected
    border.color: look === "maximum" ? "#ffd98a" : look === "lit" ? "#8a6a2a" : UiTheme.border

    PlainText {
        id: caption
        objectName: "key_caption"
        // Centred at its natural width, even on a key narrower than the caption.
        x: (key.width - width) * 0.5
        y: (25 - height) * 0.5
        width: Math.ceil(implicitWidth)
        height: Math.ceil(implicitHeight)
        text: key.label
        font.pixelSize: 9
        font.weight: 600
        font.letterSpacing: 1
        color: key.look === "maximum" ? "#1b1204"
             : key.look === "lit" ? "#ffd98a"
             : key.look === "off" ? UiTheme.text_muted : UiTheme.text_disabled
        wrapMode: Text.NoWrap
        elide: Text.ElideRight
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
