import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Mirabex.Globals
import Mirabex.Widgets

// Page 10: the three preferences and "start hidden now". A box shows its window property; a
// click writes the new state there, raises the callback, and then the box shows whatever the
// application core left in the property (a refused change puts it back). In read-only mode the
// boxes are disabled; the button always works, since hiding changes nothing on the machine.
Item {
    id: page
    objectName: "settings_page"
    width: MainWindow.page_area_width
    height: MainWindow.page_area_height

    readonly property real window_width: MainWindow.page_area_width + 236
    readonly property real window_height: MainWindow.page_area_height + 30
    readonly property real column_width: window_width - 296
    readonly property real card_inner_width: window_width - 336

    // One preference: bound to its window property, which the click writes before the callback.
    component PreferenceBox: CheckBox {
        id: box
        required property string preference
        required property var raise

        Layout.fillWidth: true
        enabled: !MainWindow.read_only
        // Dimmed as a whole, check mark included, the way the window shows a disabled control.
        opacity: enabled ? 1.0 : 0.45
        checked: MainWindow[preference]
        Accessible.name: text
        // Qt 6.4 turns the box over for a screen reader's "toggle" or "press" without telling
        // it was toggled, so nothing would be raised and the binding would be lost: the two
        // actions go the way of a click instead.
        Accessible.onToggleAction: activate()
        Accessible.onPressAction: activate()

        function activate() {
            if (!enabled) return
            toggle()
            toggled()
        }

        onToggled: {
            const state = checked
            MainWindow[preference] = state
            raise(state)
            // A click replaces the binding by the clicked state; bring the binding back so
            // the box shows what the handler left.
            checked = Qt.binding(() => MainWindow[box.preference])
        }

        // The label wraps rather than ending in "…": the French texts are long. The box itself
        // is named by it for accessibility.
        contentItem: WrappedText {
            leftPadding: box.indicator.width + box.spacing
            given: box.text
            font: box.font
            color: box.palette.windowText
            verticalAlignment: Text.AlignVCenter
            Accessible.ignored: true
        }
    }

    PageScrollView {
        id: scroll
        objectName: "settings_scroll"
        anchors.fill: parent
        contentWidth: page.window_width - 236
        contentHeight: Math.max(page.window_height, 560, column.implicitHeight + 60)

        Item {
            width: scroll.contentWidth
            height: scroll.contentHeight

            ColumnLayout {
                id: column
                objectName: "settings_column"
                x: 30
                y: 30
                width: page.column_width
                spacing: 16

                PageHeader {
                    objectName: "settings_header"
                    Layout.fillWidth: true
                    Layout.preferredHeight: implicitHeight
                    kicker: "APPLICATION"
                    title: MainWindow.settings_title
                    subtitle: UiTextsGlobal.settings_subtitle
                }

                Rectangle {
                    objectName: "settings_card"
                    Layout.fillWidth: true
                    Layout.preferredHeight: card_column.implicitHeight + 40
                    color: UiTheme.surface
                    border.width: 1
                    border.color: UiTheme.border
                    radius: 12

                    ColumnLayout {
                        id: card_column
                        x: 20
                        y: 20
                        width: page.card_inner_width
                        spacing: 14

                        PreferenceBox {
                            objectName: "run_in_background_box"
                            text: MainWindow.run_in_background_label
                            preference: "run_in_background_checked"
                            raise: state => MainWindow.run_in_background_toggled(state)
                        }
                        PreferenceBox {
                            objectName: "start_with_windows_box"
                            text: MainWindow.start_with_windows_label
                            preference: "start_with_windows_checked"
                            raise: state => MainWindow.start_with_windows_toggled(state)
                        }
                        PreferenceBox {
                            objectName: "auto_quiet_box"
                            text: MainWindow.auto_quiet_label
                            preference: "auto_quiet_checked"
                            raise: state => MainWindow.auto_quiet_toggled(state)
                        }
                        WrappedText {
                            objectName: "background_note"
                            Layout.fillWidth: true
                            width: page.card_inner_width
                            given: MainWindow.background_note
                            font.pixelSize: 12
                            color: UiTheme.text_muted
                        }
                    }
                }

                Item {
                    objectName: "hide_now_row"
                    Layout.fillWidth: true
                    Layout.preferredHeight: hide_button.implicitHeight

                    PushButton {
                        id: hide_button
                        objectName: "hide_now_button"
                        width: Math.min(implicitWidth, page.column_width)
                        height: parent.height
                        text: MainWindow.hide_now_label
                        onClicked: MainWindow.hide_now()
                    }
                }
            }
        }
    }
}
