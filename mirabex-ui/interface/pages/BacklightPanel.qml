import QtQuick
import QtQuick.Controls
import Mirabex.Widgets

// The keyboard backlight card: title and state pill, the keyboard picture, the level and
// refresh buttons with the interface that answered, the outcome of the last action and a note.
// Everything arrives through the properties and leaves through the two signals; the card is
// lit while the backlight is available and on. Its height is what its contents need.
Rectangle {
    id: panel

    property string title
    property string subtitle
    property bool available: false
    property string status
    property int level: 0
    property string level_text
    property string source_label
    property string source
    property string note
    property string action_text
    property string refresh_text

    signal level_clicked()
    signal refresh_clicked()

    // The level counts only while the backlight is available.
    readonly property bool lit: available && level > 0
    readonly property bool interface_shown: source !== ""

    implicitHeight: 20 + header_row.height + 14 + picture.height + 14 + button_row.height + 14
                    + status_text.height + 14 + note_text.height + 20
    color: UiTheme.surface
    radius: 12
    border.width: 1
    border.color: lit ? "#4a3a18" : UiTheme.border

    Item {
        id: header_row
        objectName: "backlight_header_row"
        x: 20
        y: 20
        width: panel.width - 40
        height: Math.max(title_column.implicitHeight, pill.height)

        // Takes what the pill leaves.
        Item {
            id: title_column
            objectName: "backlight_title_column"
            width: Math.max(0, header_row.width - 12 - pill.width)
            height: header_row.height
            implicitHeight: title_text.height + 4 + subtitle_text.height

            PlainText {
                id: title_text
                objectName: "backlight_title"
                width: title_column.width
                height: Math.ceil(implicitHeight)
                text: panel.title
                font.pixelSize: 17
                font.weight: Font.Bold
                color: UiTheme.text_strong
                wrapMode: Text.NoWrap
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }

            WrappedText {
                id: subtitle_text
                objectName: "backlight_subtitle"
                y: title_text.height + 4
                width: title_column.width
                height: Math.ceil(implicitHeight)
                given: panel.subtitle
                font.pixelSize: 12
                color: UiTheme.text_muted
            }
        }

        // As wide as its word plus 12 px on each side, at the right end of the row.
        Rectangle {
            id: pill
            objectName: "backlight_pill"
            x: header_row.width - width
            width: Math.ceil(state_word.implicitWidth) + 24
            height: 30
            radius: 8
            border.width: 1
            color: panel.lit ? "#2b2212" : UiTheme.surface_selected
            border.color: panel.lit ? "#6b5424" : UiTheme.border

            PlainText {
                id: state_word
                objectName: "backlight_state_word"
                x: 12
                width: pill.width - 24
                height: 30
                text: panel.level_text
                font.pixelSize: 11
                font.weight: Font.Bold
                color: !panel.available ? UiTheme.text_muted : panel.level > 0 ? UiTheme.warning : UiTheme.text
                wrapMode: Text.NoWrap
                verticalAlignment: Text.AlignVCenter
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
    }

    KeyboardPicture {
        id: picture
        objectName: "keyboard_picture"
        x: 20
        y: header_row.y + header_row.height + 14
        width: panel.width - 40
        height: implicitHeight
    }

    // Each cell at its own width from the left; the interface line keeps its place while hidden.
    Item {
        id: button_row
        objectName: "backlight_button_row"
        x: 20
        y: picture.y + picture.height + 14
        width: panel.width - 40
        height: Math.max(level_button.implicitHeight, refresh_button.implicitHeight,
                         Math.ceil(interface_line.implicitHeight))

        Button {
            id: level_button
            objectName: "backlight_level_button"
            width: implicitWidth
            height: button_row.height
            text: panel.action_text
            enabled: panel.available
            // The standard button keeps its caption's colour when disabled; dim it as the
            // notice's button does, so that a level that cannot be set does not look settable.
            opacity: enabled ? 1.0 : 0.45
            Accessible.name: text
            Accessible.onPressAction: if (enabled) clicked()
            onClicked: panel.level_clicked()
        }

        Button {
            id: refresh_button
            objectName: "backlight_refresh_button"
            x: level_button.width + 10
            width: implicitWidth
            height: button_row.height
            text: panel.refresh_text
            Accessible.name: text
            Accessible.onPressAction: clicked()
            onClicked: panel.refresh_clicked()
        }

        PlainText {
            id: interface_line
            objectName: "backlight_interface_line"
            x: refresh_button.x + refresh_button.width + 10
            // Its natural width; only what the row has left when that is less.
            width: Math.max(0, Math.min(Math.ceil(implicitWidth), button_row.width - x))
            height: button_row.height
            text: panel.source_label + " · " + panel.source
            font.pixelSize: 11
            color: UiTheme.text_muted
            wrapMode: Text.NoWrap
            elide: Text.ElideRight
            verticalAlignment: Text.AlignVCenter
            opacity: panel.interface_shown ? 1 : 0
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            Accessible.ignored: !panel.interface_shown
        }
    }

    WrappedText {
        id: status_text
        objectName: "backlight_status"
        x: 20
        y: button_row.y + button_row.height + 14
        width: panel.width - 40
        height: Math.ceil(implicitHeight)
        given: panel.status
        font.pixelSize: 11
        color: panel.available ? UiTheme.text : UiTheme.text_muted
    }

    WrappedText {
        id: note_text
        objectName: "backlight_note"
        x: 20
        y: status_text.y + status_text.height + 14
        width: panel.width - 40
        height: Math.ceil(implicitHeight)
        given: panel.note
        font.pixelSize: 10
        color: UiTheme.text_disabled
    }
}
