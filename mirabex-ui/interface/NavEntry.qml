import QtQuick
import QtQuick.Layouts
import Mirabex.Globals
import Mirabex.Widgets

// One sidebar entry: shows a page's name, marks the page shown, and selects it on a click or
// on Space or Return.
Item {
    id: entry
    required property int index
    property string label
    property bool item_enabled: true
    readonly property bool selected: Math.abs(MainWindow.page_index - index) < 0.000001
    readonly property string note_text: item_enabled ? "" : UiTextsGlobal.soon_text
    readonly property bool has_focus: focus_scope.activeFocus

    width: 208
    height: 32
    Layout.preferredWidth: 208
    Layout.minimumHeight: 32
    Layout.maximumHeight: 32

    function activate_page() {
        MainWindow.page_index = entry.index
        MainWindow.page_selected(entry.index)
    }

    Rectangle {
        anchors.fill: parent
        radius: 7
        color: entry.selected ? UiTheme.surface_selected : "transparent"
    }

    Rectangle {
        width: 3
        height: parent.height
        radius: 2
        color: entry.selected ? UiTheme.accent : "transparent"
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 14
        anchors.rightMargin: 12
        spacing: 0

        PlainText {
            objectName: "nav_label"
            Layout.fillHeight: true
            text: entry.label
            font.pixelSize: 13
            font.weight: entry.selected ? Font.Bold : Font.Normal
            verticalAlignment: Text.AlignVCenter
            color: !entry.item_enabled ? UiTheme.text_disabled
                 : entry.selected ? UiTheme.text_strong
                 : pointer.containsMouse ? UiTheme.text_muted
                 : UiTheme.text
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Item { Layout.fillWidth: true }
        PlainText {
            objectName: "nav_note"
            Layout.fillHeight: true
            text: entry.note_text
            font.pixelSize: 11
            color: UiTheme.text_muted
            horizontalAlignment: Text.AlignRight
            verticalAlignment: Text.AlignVCenter
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }

    FocusScope {
        id: focus_scope
        objectName: "nav_focus"
        anchors.fill: parent
        activeFocusOnTab: true

        // Reached only when the entry is disabled (the pointer area above ignores presses
        // then): a press gives the focus and nothing else.
        MouseArea {
            anchors.fill: parent
            onPressed: focus_scope.forceActiveFocus(Qt.MouseFocusReason)
        }

        Keys.onPressed: (event) => {
            if (!entry.item_enabled) {
                event.accepted = false
                return
            }
            if (event.key === Qt.Key_Space || event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
                entry.activate_page()
                event.accepted = true
                return
            }
            event.accepted = false
        }
    }

    MouseArea {
        id: pointer
        objectName: "nav_pointer"
        anchors.fill: parent
        enabled: entry.item_enabled
        hoverEnabled: true
        onClicked: {
            focus_scope.forceActiveFocus(Qt.MouseFocusReason)
            entry.activate_page()
        }
    }

    Loader {
        anchors.fill: parent
        active: focus_scope.activeFocus
        sourceComponent: Rectangle {
            objectName: "nav_focus_ring"
            color: "transparent"
            border.width: 2
            border.color: UiTheme.accent
            radius: 7
        }
    }
}
