pragma Singleton
import QtQuick

// Colours and fonts of the interface, fixed for the whole run.
// Colours with transparency are written #RRGGBBAA throughout the interface; Qt reads eight
// digits as #AARRGGBB, so every such colour goes through rgba() here and nowhere else.
QtObject {
    function rgba(hex) {
        const v = hex.replace("#", "")
        return Qt.rgba(parseInt(v.substr(0, 2), 16) / 255, parseInt(v.substr(2, 2), 16) / 255,
                       parseInt(v.substr(4, 2), 16) / 255, v.length >= 8 ? parseInt(v.substr(6, 2), 16) / 255 : 1)
    }

    readonly property color accent: "#ef7d63"
    readonly property color accent_light: "#ff9479"
    readonly property color accent_dark: "#d1634c"
    readonly property color window_background: "#100c0c"
    readonly property color border: rgba("#ffffff26")
    readonly property color border_strong: rgba("#ffffff40")
    readonly property string font_family: "Segoe UI"
    readonly property color border_medium: rgba("#ffffff38")
    readonly property color critical: "#ff8a72"
    readonly property color good: "#35d07f"
    readonly property color warning: "#ffb020"
    readonly property color info: "#4da3ff"
    readonly property string mono_font_family: "Consolas"
    readonly property color surface: rgba("#ffffff0f")
    readonly property color surface_selected: rgba("#ffffff1c")
    readonly property color surface_strong: rgba("#ffffff26")
    readonly property color text: "#ece7e5"
    readonly property color text_disabled: "#655856"
    readonly property color text_muted: "#9a8d8a"
    readonly property color text_strong: "#fff8f6"

    // Colours of the shell itself that are not theme entries.
    readonly property color sidebar_background: rgba("#ffffff0a")
    readonly property color overlay_background: rgba("#000000e6")

    // The two standard animations of the controls.
    readonly property int animation_duration: 150
}
