import QtQuick
import QtQuick.Shapes
import QtQuick.Window
import Mirabex.Globals
import Mirabex.Widgets

// The main window: background, sidebar, page area with the page that page_index selects,
// footer, and the notice over everything until it is acknowledged.
Window {
    id: root
    objectName: "main_window"
    title: UiTextsGlobal.product_name
    width: 1120
    height: 720
    minimumWidth: 860
    minimumHeight: 560
    color: UiTheme.window_background
    visible: false

    // The standard controls on the dark window: light texts, dark fields, the platform accent.
    palette.window: UiTheme.window_background
    palette.windowText: UiTheme.text
    palette.text: UiTheme.text
    palette.base: "#1e1719"
    palette.alternateBase: "#241c1e"
    palette.button: "#2e2426"
    palette.buttonText: UiTheme.text_strong
    palette.mid: "#6b5d5a"
    palette.light: "#3a2e30"
    palette.dark: "#0c0909"
    palette.highlight: StylePalette.accent
    palette.highlightedText: "#ffffff"
    palette.disabled.windowText: UiTheme.text_disabled
    palette.disabled.buttonText: UiTheme.text_disabled
    palette.disabled.text: UiTheme.text_disabled
    palette.disabled.button: "#1e1719"

    // The page area beside the sidebar and above the footer; the shell mirrors its size into
    // MainWindow.page_area_width and page_area_height, which the pages read.
    readonly property real page_area_width: width - 236
    readonly property real page_area_height: height - 30

    // 135°: the gradient line runs from the top-left towards the bottom-right corner and is as
    // long as the window's projection on it, so both corners sit exactly on the end stops.
    LinearGradient {
        id: background_gradient
        readonly property real half_line: (root.width + root.height) / 4
        x1: root.width / 2 - half_line
        y1: root.height / 2 - half_line
        x2: root.width / 2 + half_line
        y2: root.height / 2 + half_line
        GradientStop { position: 0.0; color: "#2a1a22" }
        GradientStop { position: 0.45; color: "#120e12" }
        GradientStop { position: 0.80; color: "#1c1410" }
        GradientStop { position: 1.0; color: "#2a1812" }
    }

    // The software scene graph copies the gradient from pixels made once per size; the others
    // fill the Shape on the graphics processor.
    WindowGradient {
        id: software_background
        objectName: "window_gradient"
        anchors.fill: parent
        visible: available
        gradient: background_gradient
    }
    Loader {
        anchors.fill: parent
        active: !software_background.available
        sourceComponent: Component {
            Shape {
                ShapePath {
                    strokeWidth: -1
                    fillGradient: background_gradient
                    PathLine { x: root.width; y: 0 }
                    PathLine { x: root.width; y: root.height }
                    PathLine { x: 0; y: root.height }
                    PathLine { x: 0; y: 0 }
                }
            }
        }
    }

    // Everything the notice covers; nothing in it takes input or focus while the notice is up.
    Item {
        id: content
        objectName: "window_content"
        anchors.fill: parent
        enabled: MainWindow.notice_acknowledged

        Sidebar {
            id: sidebar
            x: 0
            y: 0
            height: root.page_area_height
        }

        Item {
            id: page_area
            objectName: "page_area"
            x: 236
            y: 0
            width: root.page_area_width
            height: root.page_area_height

            component PageSlot: Loader {
                property int page
                anchors.fill: parent
                active: Math.abs(MainWindow.page_index - page) < 0.000001
            }

            // A new System page at every visit, scrolled to the top.
            PageSlot {
                objectName: "system_page_slot"
                page: 0
                sourceComponent: Component { SystemPage {} }
            }
            PageSlot {
                objectName: "monitoring_page_slot"
                page: 2
                sourceComponent: Component { MonitoringPage {} }
            }
            PageSlot {
                objectName: "performance_page_slot"
                page: 3
                sourceComponent: Component { PerformancePage {} }
            }
            PageSlot {
                objectName: "battery_page_slot"
                page: 5
                sourceComponent: Component { BatteryPage {} }
            }
            // A new Devices page at every visit, scrolled to the top.
            PageSlot {
                objectName: "devices_page_slot"
                page: 6
                sourceComponent: Component { DevicesPage {} }
            }
            PageSlot {
                objectName: "thermal_page_slot"
                page: 4
                sourceComponent: Component { ThermalPage {} }
            }
            // One list page serves BIOS, Profiles and Stability and stays while moving among them.
            Loader {
                objectName: "info_list_page_slot"
                anchors.fill: parent
                active: [1, 7, 8].some(i => Math.abs(MainWindow.page_index - i) < 0.000001)
                sourceComponent: Component { InfoListPage {} }
            }
            PageSlot {
                objectName: "diagnostics_page_slot"
                page: 11
                sourceComponent: Component { DiagnosticsPage {} }
            }
            PageSlot {
                objectName: "settings_page_slot"
                page: 10
                sourceComponent: Component { SettingsPage {} }
            }
            PageSlot {
                objectName: "about_page_slot"
                page: 9
                sourceComponent: Component { AboutPage {} }
            }
        }

        Rectangle {
            objectName: "footer"
            x: 0
            y: root.height - 30
            width: root.width
            height: 30
            color: UiTheme.surface

            Rectangle {
                width: parent.width
                height: 1
                color: UiTheme.border
            }
            PlainText {
                x: 16
                height: 30
                width: parent.width - 32
                text: UiTextsGlobal.notice_subtitle
                font.pixelSize: 11
                color: UiTheme.text_muted
                verticalAlignment: Text.AlignVCenter
                elide: Text.ElideRight
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            PlainText {
                x: 16
                height: 30
                width: parent.width - 32
                text: UiTextsGlobal.about_version
                font.family: UiTheme.mono_font_family
                font.pixelSize: 10
                color: UiTheme.text_muted
                horizontalAlignment: Text.AlignRight
                verticalAlignment: Text.AlignVCenter
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
    }

    Loader {
        id: notice_slot
        objectName: "notice_slot"
        anchors.fill: parent
        active: !MainWindow.notice_acknowledged
        focus: active
        sourceComponent: Component { NoticePage { focus: true } }
    }
}
