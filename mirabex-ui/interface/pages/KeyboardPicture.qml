import QtQuick
import Mirabex.Globals
import Mirabex.Widgets

// A 64-key laptop keyboard in five rows, drawn in the backlight's colours: the frame warms up
// while the backlight is on, the keys take their look from the backlight state themselves.
// Within a row the keys share the width by their units on top of their captions' widths, so
// that every row spans the picture whatever its keys.
Rectangle {
    id: picture

    implicitHeight: KeyboardLayout.picture_height
    color: "#140f0f"
    radius: 12
    border.width: 1
    border.color: BacklightState.available && BacklightState.level > 0 ? "#5a4520" : UiTheme.border

    readonly property var row_places: KeyboardLayout.row_places(height)

    // No key gets narrower than an ellipsis in the keys' caption font, unless its caption is.
    // Measured once here rather than on each of the 64 keys.
    TextMetrics {
        id: ellipsis
        font.pixelSize: 9
        font.weight: 600
        font.letterSpacing: 1
        text: "…"
    }
    readonly property real ellipsis_width: Math.ceil(ellipsis.advanceWidth)

    Repeater {
        model: KeyboardLayout.rows

        Item {
            id: key_row
            objectName: "key_row"
            required property var modelData
            required property int index

            x: 14
            y: picture.row_places[2 * index]
            width: picture.width - 28
            height: picture.row_places[2 * index + 1]

            // The keys' x and width, solved once for the row from what each key brings.
            readonly property var cells: {
                const minimums = []
                const preferreds = []
                const units = []
                for (let i = 0; i < keys.count; ++i) {
                    const key = keys.itemAt(i)
                    if (!key) return []
                    minimums.push(Math.min(key.preferred_width, picture.ellipsis_width))
                    preferreds.push(key.preferred_width)
                    units.push(key.units)
                }
                return KeyboardLayout.row_cells(minimums, preferreds, units, picture.width)
            }

            Repeater {
                id: keys
                model: key_row.modelData

                KeyCap {
                    required property var modelData
                    required property int index
                    objectName: "key_cap"
                    label: modelData.caption
                    units: modelData.units
                    x: key_row.cells.length > 2 * index ? key_row.cells[2 * index] : 0
                    width: key_row.cells.length > 2 * index + 1 ? key_row.cells[2 * index + 1] : 0
                }
            }
        }
    }
}
